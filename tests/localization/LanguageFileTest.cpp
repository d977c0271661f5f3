/*
 * Checks the scan that pulls one language's key and text pairs out of the language file, first on
 * short strings written in the tests and then on the packed file itself. The scan returns entries
 * in file order and an empty list when it finds no section.
 */
#include <gtest/gtest.h>

#include "localization/LanguageFile.h"
#include "platform/engine/Application.h"
#include "platform/settings/AtomicFile.h"

namespace lapida {
namespace {

TEST(LanguageFile, ScansTheChosenSectionInFileOrder) {
    // Both sections use the same keys, so a scan that ran on past its own closing brace, or began
    // in the wrong one, would show in the result.
    const std::string file = "{\"es\": {\n  \"A\": \"uno\",\n  \"B\": \"dos\"\n},\n\"en\": {\n  \"A\": \"one\",\n  \"B\": \"two\"\n}}";
    EXPECT_EQ(scanLanguageSection(file, "es"), (LanguageEntries{{"A", "uno"}, {"B", "dos"}}));
    EXPECT_EQ(scanLanguageSection(file, "en"), (LanguageEntries{{"A", "one"}, {"B", "two"}}));
    EXPECT_TRUE(scanLanguageSection(file, "fr").empty());
}

TEST(LanguageFile, EdgeCasesOfTheScan) {
    struct Case {
        const char* name;
        std::string file;
        const char* code;
        LanguageEntries want;
    };
    const Case cases[] = {
        // A text that is exactly "en" in an earlier section moves the start of the scan there.
        {"text equal to the code", R"({"es": {"LANG": "en", "X": "equis"}, "en": {"LANG": "English"}})", "en",
         {{"X", "equis"}}},
        {"escapes kept as written", R"({"en": {"K": "a\nb", "L": "c"}})", "en", {{"K", "a\\nb"}, {"L", "c"}}},
        {"empty section", R"({"en": {}, "es": {"A": "b"}})", "en", {}},
        {"file cut inside an entry", R"({"en": {"A": "b", "C": )", "en", {{"A", "b"}}},
        {"no section", "not a language file", "en", {}},
    };
    // The case's name is printed on a mismatch, since the loop reports the same line for each of
    // them.
    for (const Case& c : cases) EXPECT_EQ(scanLanguageSection(c.file, c.code), c.want) << c.name;
}

TEST(LanguageFile, ThePackedFileScansToTheSameKeysInBothSections) {
    auto text = readWholeFile(Application::assetsDir() / "online" / "language.json");
    ASSERT_TRUE(text);
    // Keeps repeated keys, because it collects into a vector. Sorting makes the comparison
    // independent of file order and brings duplicates together.
    auto keys = [&](const char* code) {
        std::vector<std::string> k;
        for (auto& [key, v] : scanLanguageSection(*text, code)) k.push_back(key);
        std::sort(k.begin(), k.end());
        return k;
    };
    const auto es = keys("es"), en = keys("en");
    // Two empty lists would also be equal, so this makes sure that something was scanned.
    EXPECT_GT(es.size(), 10u);
    EXPECT_EQ(es, en);
    // Finds neighbours that are equal, which is enough in a sorted list. The other section needs
    // no check of its own once both are known to match.
    EXPECT_EQ(std::adjacent_find(es.begin(), es.end()), es.end()) << "a key occurs twice in a section";
}

}  // namespace
}  // namespace lapida
