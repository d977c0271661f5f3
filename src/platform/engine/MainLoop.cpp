#include "platform/engine/MainLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <memory>

namespace lapida {

#ifndef __EMSCRIPTEN__

void runMainLoop(std::function<bool()> frame, std::function<void()> done) {
    while (frame()) {
    }
    if (done) done();
}

bool mainLoopIsBrowser() { return false; }

#else

namespace {
struct Loop {
    std::function<bool()> frame;
    std::function<void()> done;
};

void step(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    if (loop->done) loop->done();
}
}  // namespace

void runMainLoop(std::function<bool()> frame, std::function<void()> done) {
    // Lives as long as the page: the loop outlives this call.
    auto* loop = new Loop{std::move(frame), std::move(done)};
    // 0 frames a second: the animation frame; a rate: a timer at that rate.
    int fps = EM_ASM_INT({ return Module.lapidaTimerLoop ? 60 : 0; });
    // Hands control to the browser for good; locals of the callers stay where they are.
    emscripten_set_main_loop_arg(step, loop, fps, 1);
}

bool mainLoopIsBrowser() { return true; }

#endif

}  // namespace lapida
