/*
 * Checks how a folder is served over HTTP: which paths are answered, with what media type, and
 * when the body is compressed. The fixture builds a small web folder, with one file beside it that
 * must stay out of reach, and removes it all after each test. Each test points a StaticFiles at
 * the web folder and calls serve directly, without a network; the return value tells whether the
 * path was served, and the response carries the type and body.
 */
#include "server/StaticFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace lapida::server {
namespace {
namespace fs = std::filesystem;

class StaticFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; the removal below
        // clears what a crashed run with the same id may have left.
        base = fs::temp_directory_path() / ("lapida-static-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "web" / "sub");
        write(base / "web" / "index.html", "<!doctype html><title>x</title>");
        // One byte repeated 4096 times, so gzip is certain to make it smaller.
        write(base / "web" / "lapida.wasm", std::string(4096, 'w'));
        write(base / "web" / "sub" / "a.json", "{}");
        write(base / "web" / ".hidden", "secret");
        write(base / "outside.txt", "outside");
        fs::create_symlink(base / "outside.txt", base / "web" / "leak.txt");
    }
    void TearDown() override { fs::remove_all(base); }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    fs::path base;
};

TEST_F(StaticFilesTest, ServesTheFolderWithMediaTypesAndNothingOutsideIt) {
    StaticFiles files(base / "web");
    struct Case {
        const char* path;
        bool served;
        const char* type;
    } cases[] = {
        {"/", true, "text/html; charset=utf-8"},
        {"/index.html", true, "text/html; charset=utf-8"},
        {"/lapida.wasm", true, "application/wasm"},
        {"/sub/a.json", true, "application/json"},
        {"/missing.js", false, ""},
        {"/../outside.txt", false, ""},
        {"/sub/../../outside.txt", false, ""},
        {"/%2e%2e/outside.txt", false, ""},
        {"/.hidden", false, ""},
        {"/leak.txt", false, ""},  // a link that leads out of the folder
        {"//etc/passwd", false, ""},
        {"/sub/", false, ""},
        {"relative", false, ""},
    };
    for (const Case& c : cases) {
        HttpResponse res;
        // The false says that the client does not take gzip, so only path handling and media types
        // are at work here.
        EXPECT_EQ(files.serve(c.path, false, res), c.served) << c.path;
        if (c.served) {
            EXPECT_EQ(res.content_type, c.type) << c.path;
        }
    }
}

TEST_F(StaticFilesTest, LargeProgramFilesGoCompressedToClientsThatTakeGzip) {
    StaticFiles files(base / "web");
    HttpResponse plain, packed;
    ASSERT_TRUE(files.serve("/lapida.wasm", false, plain));
    ASSERT_TRUE(files.serve("/lapida.wasm", true, packed));
    EXPECT_EQ(plain.body.size(), 4096u);
    ASSERT_LT(packed.body.size(), plain.body.size());
    // Twice the room the 4096 original bytes need: inflate with Z_FINISH returns Z_STREAM_END in
    // one call only if all the output fits.
    std::string back(8192, '\0');
    z_stream z{};
    // In zlib, 15 is the largest window and adding 16 makes it expect a gzip wrapper, so a bare
    // deflate or zlib stream would fail.
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(packed.body.data());
    z.avail_in = static_cast<uInt>(packed.body.size());
    z.next_out = reinterpret_cast<Bytef*>(back.data());
    z.avail_out = static_cast<uInt>(back.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer to the bytes really written; otherwise the unused zeros would make the
    // comparison fail.
    back.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(back, plain.body);
}

}  // namespace
}  // namespace lapida::server
