/*
 * Checks how a profile object is built from a JSON file: which fields the file sets, that the
 * object persists, and how bad input is refused. The tests write their JSON to temporary files
 * through the fixture and pass the paths to createProfile; the fixture deletes the files after
 * each test.
 */
#include "content/Bootstrap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/log/Log.h"
#include "profile/DatosJugador.h"

namespace lapida {
namespace {
namespace fs = std::filesystem;

class BootstrapTest : public ::testing::Test {
protected:
    fs::path write(const std::string& text) {
        // The process id keeps parallel test runs apart, and the counter keeps the files of one
        // test apart.
        fs::path p = fs::temp_directory_path() /
                     ("lapida-profile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before anyone opens the path.
        std::ofstream(p) << text;
        files.push_back(p);
        return p;
    }
    void TearDown() override {
        for (auto& f : files) fs::remove(f);
    }
    Engine engine{1};
    std::vector<fs::path> files;
    int counter = 0;
};

TEST_F(BootstrapTest, ProfileFileFillsTheFieldsItNamesAndSurvivesSceneLoads) {
    GameObject& o = content::createProfile(engine, write(R"({"monedas": 900, "RamaE": 5, "firstGame": false})"));
    auto* dj = o.getComponent<DatosJugador>();
    ASSERT_NE(dj, nullptr);
    EXPECT_EQ(dj->monedas, 900);
    EXPECT_EQ(dj->RamaE, 5);
    EXPECT_FALSE(dj->firstGame);
    EXPECT_EQ(dj->RamaB, 0) << "fields not named keep a new player's value";
    EXPECT_TRUE(o.persistent());
}

TEST_F(BootstrapTest, ABadProfileFileIsRefusedWithItsNameAndTheFault) {
    struct Case {
        std::string text;
        const char* fault;
    };
    for (const Case& c : {Case{"{\"monedas\": \"many\"}", "monedas"}, Case{"[1, 2]", "JSON object"},
                          Case{"{\"monedas\": 5", "not valid JSON"}, Case{"{\"firstGame\": 1}", "firstGame"}}) {
        fs::path p = write(c.text);
        try {
            content::createProfile(engine, p);
            // Reached only when nothing was thrown; it does not stop the loop, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(p.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
    EXPECT_THROW(content::createProfile(engine, fs::path("/nonexistent/profile.json")), std::runtime_error);
}

}  // namespace
}  // namespace lapida
