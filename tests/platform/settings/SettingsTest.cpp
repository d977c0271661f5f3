/*
 * Checks that settings written to a JSON file come back after reopening, with their types, and
 * that damaged or leftover files do no harm. Opening a second `Settings` on the same path plays
 * the part of a restart. Each test works in an empty folder named after the process and the test,
 * so runs do not meet.
 */
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/log/Log.h"

namespace lapida {
namespace {
namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lapida-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "settings.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

TEST_F(SettingsTest, ValuesSurviveARestartWithTheirTypes) {
    {
        Settings s(file);
        s.setFloat("volumen", 0.25f);
        s.setInt("count", 3);
        s.setString("mapaActual", "map2");
        s.setString("LINKEDTOGOOGLE", "true");
        s.deleteKey("LINKEDTOGOOGLE");
    }
    Settings s(file);
    EXPECT_FLOAT_EQ(s.getFloat("volumen"), 0.25f);
    EXPECT_EQ(s.getInt("count"), 3);
    EXPECT_EQ(s.getString("mapaActual"), "map2");
    EXPECT_FALSE(s.hasKey("LINKEDTOGOOGLE"));
    EXPECT_EQ(s.getInt("volumen", -1), -1) << "a key read as another type gives the fallback";
    EXPECT_EQ(s.getString("missing", "dflt"), "dflt");
    s.deleteAll();
    // `s` is still alive here, so `deleteAll` must reach the file at once and not wait for the
    // destructor.
    Settings again(file);
    EXPECT_FALSE(again.hasKey("volumen"));
}

TEST_F(SettingsTest, TornOrCorruptFileIsTreatedAsEmptyAndKeptAside) {
    // Four kinds of damage: JSON cut short, text that is not JSON, an array where an object is
    // expected, and an entry of unknown type.
    for (const char* text : {"{\"volumen\": {\"type\":\"float\", \"val", "garbage", "[1,2]", "{\"k\":{\"type\":\"x\",\"value\":1}}"}) {
        {
            std::ofstream(file) << text;
        }
        Log::setConsoleEnabled(false);
        Settings s(file);
        Log::setConsoleEnabled(true);
        EXPECT_FALSE(s.hasKey("volumen")) << text;
        EXPECT_TRUE(fs::exists(dir / "settings.json.corrupt")) << text;
        s.setFloat("volumen", 1);
        Settings reread(file);
        EXPECT_FLOAT_EQ(reread.getFloat("volumen"), 1.0f);
        // Removed so that the next text has to produce its own copy.
        fs::remove(dir / "settings.json.corrupt");
    }
}

TEST_F(SettingsTest, ALeftoverTempFileFromACrashDoesNotHideTheLastGoodWrite) {
    {
        Settings s(file);
        s.setInt("a", 1);
    }
    std::ofstream(dir / "settings.json.tmp") << "{\"half";
    Settings s(file);
    EXPECT_EQ(s.getInt("a"), 1);
}

}  // namespace
}  // namespace lapida
