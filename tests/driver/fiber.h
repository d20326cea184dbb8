// A second stack on the same thread.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace morvel::test {

// A function with a stack of its own, which takes turns with its caller on the same thread. It lets a test
// go on while the program is deep inside a message box's event loop. Under the address and the thread
// sanitizers each switch is announced, so that they follow which stack is in use.
class Fiber {
public:
    explicit Fiber(std::function<void()> body);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the body until it suspends or ends.
    void resume();
    // Called from inside the body: returns to the caller of resume().
    void suspend();
    bool ended() const { return ended_; }

private:
    static void enter(unsigned high, unsigned low);

    std::function<void()> body_;
    std::unique_ptr<char[]> stack_;
    ucontext_t own_{};
    ucontext_t caller_{};
    bool ended_ = false;
    // The caller's stack, as the sanitizer tells it on the way in.
    const void* callerBottom_ = nullptr;
    std::size_t callerSize_ = 0;
    // The thread sanitizer's names of this stack and of the caller's.
    void* sanitizerOwn_ = nullptr;
    void* sanitizerCaller_ = nullptr;
};

}  // namespace morvel::test
