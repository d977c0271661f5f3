#pragma once
// A headless engine with a profile, for scene tests of game rules.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "profile/DatosJugador.h"

namespace lapida::testing {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setConsoleEnabled(false);
        engine.addSystem(&input);
        GameObject& o = engine.createObject("DatosJugador");
        dj = &o.addComponent<DatosJugador>();
        frames(1);  // the profile takes its place before anything reads it
    }
    void TearDown() override { Log::setConsoleEnabled(true); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrame(1.0f / 60.0f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    Engine engine{1};
    InputSystem input{engine, InputSystem::Options{.readDevices = false}};
    DatosJugador* dj = nullptr;
};

}  // namespace lapida::testing
