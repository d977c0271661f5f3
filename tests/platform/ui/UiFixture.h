/*
 * Drives interface code with synthetic touches, with device reading switched off so that injected
 * events are the input. Each press, drag or release injects one event and then runs a single frame
 * at 60 per second, so its effect can be checked on return. A tap puts down and up into the same
 * frame.
 */
#pragma once
// An engine with input and interface services and no window: tests build a canvas, inject
// touches in canvas units and step frames.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/ui/UiFactory.h"
#include "platform/ui/UiSystem.h"

namespace lapida::testing {

class UiFixture : public ::testing::Test {
  protected:
    UiFixture() {
        Log::setConsoleEnabled(false);
        Screen::reset();
        engine.addSystem(&input);
        engine.addSystem(&ui);
    }
    ~UiFixture() override {
        Log::setConsoleEnabled(true);
        Screen::reset();
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.runFrame(1.0f / 60.0f);
    }
    void press(int finger, Vec2 at) {
        Input::injectPointerDown(finger, at);
        frame();
    }
    void drag(int finger, Vec2 to) {
        Input::injectPointerMove(finger, to);
        frame();
    }
    void release(int finger, Vec2 at) {
        Input::injectPointerUp(finger, at);
        frame();
    }
    void tap(Vec2 at) {
        Input::injectPointerDown(0, at);
        Input::injectPointerUp(0, at);
        frame();
    }

    // Declared first because the members below are built from it; they are also destroyed before
    // it.
    Engine engine{1};
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    UiSystem ui{engine};
    GameObject& canvas = ui::makeCanvas(engine);
};

}  // namespace lapida::testing
