#pragma once
// A whole map scene, headless, with the systems a run needs: for tests that play a map.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/log/Log.h"
#include "platform/physics/Physics2D.h"
#include "support/MapRig.h"

namespace lapida::testing {

template <class Param, std::uint64_t Seed>
class MapSceneTest : public ::testing::TestWithParam<Param>, protected MapRig {
  protected:
    MapSceneTest() : MapRig(Seed) {}
    void TearDown() override {
        Physics2D::resetCollisionMatrix();
        Log::setConsoleEnabled(true);
    }
};

}  // namespace lapida::testing
