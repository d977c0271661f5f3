// The simulation as a function of its seed, map, profile and inputs: a fixed scripted run of each
// map, hashed every 10 s of game time, must give the golden values in tests/data/determinism.json.
// A change meant to move the simulation re-blesses them:
//   LAPIDA_BLESS=1 build/default/lapida_tests --gtest_filter='Maps/DeterminismTest.*'
// (then look at the diff of the golden file, and say why in the commit).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Random.h"
#include "platform/input/Input.h"
#include "run/RunStateHash.h"
#include "support/MapSceneFixture.h"

namespace lapida {
namespace {

const char* kGolden = LAPIDA_TEST_DATA "/determinism.json";

std::string hex(std::uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

class DeterminismTest : public testing::MapSceneTest<const char*, 11> {
  protected:
    void SetUp() override {
        Random::shared().reseed(11);
        loadMap(::testing::TempDir() + "lapida-determinism", GetParam());
    }
};

TEST_P(DeterminismTest, AScriptedMinuteHashesAsTheGoldenValues) {
    std::vector<std::string> got;
    for (long long frame = 1; frame <= 60 * 60; ++frame) {
        testing::scriptedInput(engine, frame);
        engine.runFrame(kFrame);
        if (frame % 600 == 0) got.push_back(hex(runStateHash(engine)));
    }
    Input::setExtraTouches(0);
    ASSERT_NE(got.front(), hex(0)) << "no run was hashed";

    nlohmann::json golden = nlohmann::json::object();
    if (std::ifstream in(kGolden); in) golden = nlohmann::json::parse(in, nullptr, false);
    if (std::getenv("LAPIDA_BLESS")) {
        golden[GetParam()] = got;
        std::ofstream(kGolden) << golden.dump(2) << "\n";
        GTEST_SKIP() << "blessed " << GetParam() << " in " << kGolden;
    }
    ASSERT_TRUE(golden.is_object() && golden.contains(GetParam()))
        << "no golden values for " << GetParam() << " in " << kGolden
        << "; bless them with LAPIDA_BLESS=1";
    std::vector<std::string> want = golden[GetParam()].get<std::vector<std::string>>();
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
        EXPECT_EQ(got[i], want[i])
            << GetParam() << " at " << (i + 1) * 10
            << " s: the simulation moved. If that was meant, re-bless with LAPIDA_BLESS=1";
    EXPECT_EQ(got.size(), want.size());
}

INSTANTIATE_TEST_SUITE_P(Maps, DeterminismTest, ::testing::Values("Mapa1", "Mapa2", "GameScene"));

}  // namespace
}  // namespace lapida
