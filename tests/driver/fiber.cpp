#include "driver/fiber.h"

#include <cstdint>

namespace morvel::test {
namespace {

constexpr std::size_t kStackSize = 16 << 20;

}  // namespace

Fiber::Fiber(std::function<void()> body) : body_(std::move(body)), stack_(new char[kStackSize]) {
    getcontext(&own_);
    own_.uc_stack.ss_sp = stack_.get();
    own_.uc_stack.ss_size = kStackSize;
    own_.uc_link = &caller_;
    // makecontext passes only ints.
    const auto self = reinterpret_cast<std::uint64_t>(this);
    makecontext(&own_, reinterpret_cast<void (*)()>(&enter), 2, static_cast<unsigned>(self >> 32),
                static_cast<unsigned>(self));
}

void Fiber::enter(unsigned high, unsigned low) {
    auto* self = reinterpret_cast<Fiber*>(std::uint64_t{high} << 32 | low);
    self->body_();
    self->ended_ = true;
}

void Fiber::resume() {
    if (!ended_) {
        swapcontext(&caller_, &own_);
    }
}

void Fiber::suspend() {
    swapcontext(&own_, &caller_);
}

}  // namespace morvel::test
