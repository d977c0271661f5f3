/*
 * Takes a store of named sections through a commit, a reopening and a damaged file. Each block
 * destroys its store before the next one opens the same path, so the values read back can come
 * only from disk.
 */
#include "platform/settings/DeviceStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lapida {
namespace {
namespace fs = std::filesystem;

TEST(DeviceStoreTest, SectionsSurviveARelaunchAndADamagedFileIsSetAside) {
    fs::path dir = fs::temp_directory_path() / ("lapida-device-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path file = dir / "device.json";
    {
        DeviceStore s(file);
        s.section("profile")["monedas"] = 120;
        s.section("profile")["pending"] = true;
        ASSERT_TRUE(s.commit());
    }
    {
        DeviceStore s(file);
        ASSERT_NE(s.find("profile"), nullptr);
        EXPECT_EQ((*s.find("profile"))["monedas"], 120);
        // Looking up a section that was never written gives null.
        EXPECT_EQ(s.find("records"), nullptr);
    }
    std::ofstream(file) << "{\"profile\": {";  // torn by hand
    DeviceStore s(file);
    EXPECT_EQ(s.find("profile"), nullptr);
    EXPECT_TRUE(fs::exists(dir / "device.json.corrupt"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lapida
