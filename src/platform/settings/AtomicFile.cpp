/*
 * Replaces a file as a whole and reads one back as a whole. New text goes to a ".tmp" neighbour,
 * is flushed, and is then renamed over the target, so a failure before the rename leaves the old
 * file in place. The directory is flushed last so that the rename itself lasts; that step is best
 * effort and reports nothing.
 */
#include "platform/settings/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lapida {
namespace fs = std::filesystem;

bool writeFileAtomically(const fs::path& file, std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    // The error is not checked here; a missing folder makes the open below fail, with its reason.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    tmp += ".tmp";
    // O_TRUNC clears what an earlier failed write left behind. Mode 0600 lets only the owner read
    // a newly created file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + tmp.string() + ": " + std::strerror(errno));
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write() may take less than asked: of 10 bytes it may take 4, then the loop goes on with
        // the other 6.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken before close(), which can change errno.
            std::string why = std::strerror(errno);
            ::close(fd);
            return fail("cannot write " + tmp.string() + ": " + why);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        return fail("cannot flush " + tmp.string() + ": " + why);
    }
    ::close(fd);
    fs::rename(tmp, file, ec);
    if (ec) return fail("cannot replace " + file.string() + ": " + ec.message());
    // A bare file name has an empty parent path, which stands for the current folder.
    int dfd = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
#ifdef __EMSCRIPTEN__
    // The browser keeps files in memory: the page writes them through to its storage.
    EM_ASM({ if (Module.lapidaSync) Module.lapidaSync(); });
#endif
    return true;
}

// An empty file gives an empty string; nullopt means it could not be opened or read.
std::optional<std::string> readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

}  // namespace lapida
