/*
 * Runs a LocalizationService and labels on a canvas through engine frames and compares the shown
 * texts. The texts come from a string packed into the service, from a test server on loopback, or
 * from a cache file written by an earlier download. Each test first creates a service with its
 * fields set, then runs frames until the labels have picked the texts up. Where one service
 * follows another in a test, the earlier one is destroyed and a frame run before the next is made.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../server/TestServer.h"
#include "../support/GameFixture.h"
#include "localization/LocalizationService.h"
#include "localization/LocalizedText.h"
#include "platform/engine/Application.h"
#include "platform/settings/AtomicFile.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace lapida {
namespace {

// The two files share their keys but no text, so an expected string tells both the language and
// the source: "The house" can only be the English of this one, "El restaurante" only the Spanish
// of the other.
const std::string kFile =
    "{\"es\": {\n  \"SALUDO\": \"¡Hola!\",\n  \"MAPA\": \"La casa\"\n},\n"
    "\"en\": {\n  \"SALUDO\": \"Hello!\",\n  \"MAPA\": \"The house\"\n}}";
const std::string kOtherFile =
    "{\"es\": {\n  \"SALUDO\": \"¡Buenas!\",\n  \"MAPA\": \"El restaurante\"\n},\n"
    "\"en\": {\n  \"SALUDO\": \"Hi there!\",\n  \"MAPA\": \"The restaurant\"\n}}";

class LocalizationTest : public testing::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Other selects the "en" section, so the expected texts do not depend on the machine's own
        // language.
        Application::overrideSystemLanguage(SystemLanguage::Other);
        canvas = &ui::makeCanvas(engine, "Canvas");
    }
    void TearDown() override {
        // The override is held by Application and not by this test's engine, so it has to be taken
        // back here.
        Application::clearSystemLanguageOverride();
        GameFixture::TearDown();
    }
    // The fields are filled in once addComponent has returned: they are in place for the next
    // frame, but not yet while the component is being added.
    LocalizationService& service(LocalizationService::Type type, std::string packed, std::string endpoint = {},
                                 std::filesystem::path cache = {}) {
        GameObject& o = engine.createObject("LocalizationService");
        auto& s = o.addComponent<LocalizationService>();
        s.type = type;
        s.multilanguageFile = std::move(packed);
        s.endpoint = std::move(endpoint);
        s.cacheFile = std::move(cache);
        return s;
    }
    Text& label(const std::string& key, const std::string& sceneText = "scene text") {
        // Two labels with the same key get the same object name, so tests keep the returned
        // reference and do not search by name.
        GameObject& o = ui::makeLocalizedText(*canvas, "Label" + key, ui::Place::centre({0, 0}, {200, 40}), key, 24,
                                              TextAlign::MiddleCenter, Color::white(), sceneText);
        return *o.getComponent<Text>();
    }
    /// Frames (with real pauses for answers from other threads) until `done` holds.
    bool frameUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asks once more, so that what the last frame brought about still counts.
        return done();
    }
    GameObject* canvas = nullptr;
};

TEST_F(LocalizationTest, TheSystemLanguagePicksTheSection) {
    for (auto [system, want] : {std::pair{SystemLanguage::Spanish, "¡Hola!"}, std::pair{SystemLanguage::Other, "Hello!"}}) {
        // Set before the service is created, so that it finds this round's language whenever it
        // asks.
        Application::overrideSystemLanguage(system);
        LocalizationService& s = service(LocalizationService::Type::inAPK, kFile);
        Text& t = label("SALUDO");
        frames(2);
        EXPECT_EQ(t.text(), want);
        engine.destroy(&s.gameObject());
        engine.destroy(&t.gameObject());
        frames(1);
    }
}

TEST_F(LocalizationTest, MissingKeysAndASectionOfOneEntry) {
    // Before any file: asking gives the missing-key text, a label waits with its scene text.
    Text& early = label("SALUDO");
    frames(3);
    EXPECT_EQ(early.text(), "scene text");
    LocalizationService& s = service(LocalizationService::Type::inAPK, kFile);
    frames(2);
    EXPECT_EQ(early.text(), "Hello!");
    EXPECT_EQ(s.GetLocalizedText("NO_EXISTE"), "Esta clave no tiene asociado ningun texto: NO_EXISTE");
    Text& missing = label("NO_EXISTE");
    frames(1);
    EXPECT_EQ(missing.text(), "Esta clave no tiene asociado ningun texto: NO_EXISTE");

    // One entry is not enough: the service stays uninitialized and new labels keep waiting.
    s.InitializeMultiLanguage(R"({"en": {"SALUDO": "Solo"}})");
    EXPECT_FALSE(LocalizationService::initialized());
    // SALUDO was in the first file and is in this one too, yet it counts as missing: after the
    // refused file neither set of texts answers.
    EXPECT_EQ(s.GetLocalizedText("SALUDO"), "Esta clave no tiene asociado ningun texto: SALUDO");
    Text& waiting = label("MAPA");
    frames(5);
    EXPECT_EQ(waiting.text(), "scene text");
}

TEST_F(LocalizationTest, LabelsFollowALanguageChangeAndCatchUpWhenActivated) {
    LocalizationService& s = service(LocalizationService::Type::inAPK, kFile);
    Text& shown = label("SALUDO");
    Text& hidden = label("SALUDO");
    frames(2);
    hidden.gameObject().setActive(false);
    hidden.gameObject().getComponent<LocalizedText>()->setKey("MAPA");  // changed while inactive
    s.changeLanguage(LocalizationService::Language::es);
    frames(1);
    EXPECT_EQ(shown.text(), "¡Hola!");
    EXPECT_EQ(hidden.text(), "Hello!");  // untouched until it is shown again
    hidden.gameObject().setActive(true);
    frames(1);
    // Both changes made while it was hidden must arrive together: the new key alone would give
    // "The house", the new language alone "¡Hola!".
    EXPECT_EQ(hidden.text(), "La casa");
}

TEST_F(LocalizationTest, DownloadsKeepsTheFileAndFallsBackOffline) {
    server::test::TempDir dir;
    // The three services below share this path: the first finds no file, the second writes it, the
    // third reads it.
    const auto cache = dir.path() / "language-cache.json";
    const std::string offline = "http://127.0.0.1:9/v1/content/language";  // nothing listens there
    {
        // Offline at the very first launch: the packed copy's texts.
        LocalizationService& s = service(LocalizationService::Type::download, kFile, offline, cache);
        Text& t = label("MAPA");
        ASSERT_TRUE(frameUntil([&] { return t.text() == "The house"; }));
        // Falling back to the packed copy must not write it to the cache as if it had been
        // downloaded.
        EXPECT_FALSE(std::filesystem::exists(cache));
        engine.destroy(&s.gameObject());
        frames(1);
    }
    {
        server::test::TestServer backend;
        // The file is put in place before the service exists, so the first request can already be
        // answered with it.
        std::ofstream(backend.dir() / "content" / "language.json") << kOtherFile;
        const std::string url = "http://127.0.0.1:" + std::to_string(backend.port()) + "/v1/content/language";
        LocalizationService& s = service(LocalizationService::Type::download, kFile, url, cache);
        Text& t = label("MAPA");
        ASSERT_TRUE(frameUntil([&] { return t.text() == "The restaurant"; }));
        EXPECT_EQ(readWholeFile(cache), kOtherFile);

        // An answer that is not a language file (here an error page) keeps the texts readable.
        std::filesystem::remove(backend.dir() / "content" / "language.json");
        s.changeLanguage(LocalizationService::Language::es);
        // The packed copy would give "La casa" here, so this text shows that the downloaded file
        // is still in use.
        ASSERT_TRUE(frameUntil([&] { return t.text() == "El restaurante"; }));
        EXPECT_EQ(readWholeFile(cache), kOtherFile);
        engine.destroy(&s.gameObject());
        frames(1);
    }
    // Offline again: the last download, not the packed copy.
    LocalizationService& s = service(LocalizationService::Type::download, kFile, offline, cache);
    Text& t = label("SALUDO");
    // English again: the change to es went with the destroyed service, and the new one starts from
    // the system language.
    ASSERT_TRUE(frameUntil([&] { return t.text() == "Hi there!"; }));
    (void)s;
}

}  // namespace
}  // namespace lapida
