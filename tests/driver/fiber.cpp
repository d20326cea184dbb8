#include "driver/fiber.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define MORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEL_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define MORVEL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MORVEL_TSAN 1
#endif
#endif

#ifdef MORVEL_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef MORVEL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace morvel::test {
namespace {

constexpr std::size_t kStackSize = 16 << 20;

// Before a switch to the stack at `bottom`: `fakeStack` keeps the leaving stack's frames that the sanitizer
// moved aside, and is null where the leaving stack ends for good.
void leaving([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
             [[maybe_unused]] std::size_t size) {
#ifdef MORVEL_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

// After a switch, on the stack that the matching leaving() left; tells the stack that was left in turn.
void arrived([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottomLeft,
             [[maybe_unused]] std::size_t* sizeLeft) {
#ifdef MORVEL_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottomLeft, sizeLeft);
#endif
}

// The thread sanitizer follows each stack as a thread of its own; a switch hands over what the leaving one
// did, as a lock would.
void* madeForSanitizer() {
#ifdef MORVEL_TSAN
    return __tsan_create_fiber(0);
#else
    return nullptr;
#endif
}

void* currentForSanitizer() {
#ifdef MORVEL_TSAN
    return __tsan_get_current_fiber();
#else
    return nullptr;
#endif
}

void switchingForSanitizer([[maybe_unused]] void* to) {
#ifdef MORVEL_TSAN
    __tsan_switch_to_fiber(to, 0);
#endif
}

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
    sanitizerOwn_ = madeForSanitizer();
}

Fiber::~Fiber() {
#ifdef MORVEL_TSAN
    __tsan_destroy_fiber(sanitizerOwn_);
#endif
}

void Fiber::enter(unsigned high, unsigned low) {
    auto* self = reinterpret_cast<Fiber*>(std::uint64_t{high} << 32 | low);
    arrived(nullptr, &self->callerBottom_, &self->callerSize_);
    self->body_();
    self->ended_ = true;
    leaving(nullptr, self->callerBottom_, self->callerSize_);
    // Not by returning: the thread sanitizer would take this function's end for one of the caller's.
    switchingForSanitizer(self->sanitizerCaller_);
    setcontext(&self->caller_);
}

void Fiber::resume() {
    if (!ended_) {
        void* fakeStack = nullptr;
        sanitizerCaller_ = currentForSanitizer();
        switchingForSanitizer(sanitizerOwn_);
        leaving(&fakeStack, stack_.get(), kStackSize);
        swapcontext(&caller_, &own_);
        arrived(fakeStack, nullptr, nullptr);
    }
}

void Fiber::suspend() {
    void* fakeStack = nullptr;
    switchingForSanitizer(sanitizerCaller_);
    leaving(&fakeStack, callerBottom_, callerSize_);
    swapcontext(&own_, &caller_);
    arrived(fakeStack, &callerBottom_, &callerSize_);
}

}  // namespace morvel::test
