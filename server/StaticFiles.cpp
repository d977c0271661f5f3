/*
 * Answers URL paths with files from one root folder, keeping their bytes, and for some a gzip
 * copy, in memory. A request path is checked as text first, then resolved on disk and compared
 * with the root, and only then looked up in the cache. A cached entry is reused while the file's
 * modification time stays the same; otherwise the file is read again and the entry replaced. One
 * mutex guards the cache.
 */
#include "server/StaticFiles.h"

#include <zlib.h>

#include <fstream>
#include <sstream>

namespace lapida::server {
namespace fs = std::filesystem;

namespace {

// Only what a plain relative path may hold: no "..", no hidden files, no backslashes or NULs.
bool safeRelative(std::string_view p) {
    if (p.empty() || p.size() > 512) return false;
    std::size_t at = 0;
    // The <= gives a trailing slash one last, empty part, which is refused: for "a/" the second
    // pass starts at 2, the size. For "a/b" the starts are 0 and 2, and 4 ends the loop.
    while (at <= p.size()) {
        std::size_t end = p.find('/', at);
        if (end == std::string_view::npos) end = p.size();
        std::string_view part = p.substr(at, end - at);
        // A leading slash makes the first part empty, so an absolute path, which would replace
        // root_ when joined to it, stops here.
        if (part.empty() || part.front() == '.') return false;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '%' || c == ':') return false;
        at = end + 1;
    }
    return true;
}

std::string gzipOf(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflate is called just once with Z_FINISH, so the buffer must hold the whole result from the
    // start; total_out trims it afterwards.
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // An empty string means no gzip copy, and serve() then sends the plain bytes.
    return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace

StaticFiles::StaticFiles(fs::path root) : root_(fs::weakly_canonical(std::move(root))) {}

std::string StaticFiles::mediaType(const fs::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},         {".data", "application/octet-stream"},
        {".json", "application/json"},         {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},                 {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},              {".txt", "text/plain; charset=utf-8"},
    };
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

bool StaticFiles::serve(std::string_view urlPath, bool acceptsGzip, HttpResponse& res) {
    if (urlPath.empty() || urlPath.front() != '/') return false;
    std::string_view rel = urlPath.substr(1);
    // "/" becomes "index.html" here, so both spellings get the no-cache header below.
    std::string relative = rel.empty() ? "index.html" : std::string(rel);
    if (!safeRelative(relative)) return false;
    fs::path file = root_ / relative;
    std::error_code ec;
    fs::path real = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(real, ec)) return false;
    // A link inside the folder must not lead out of it.
    auto [r, f] = std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
    // Whole path components are compared, so with root /srv/web the file /srv/web2/a is refused,
    // though a plain string prefix test would accept it.
    if (r != root_.end()) return false;
    auto mtime = fs::last_write_time(real, ec);
    if (ec) return false;

    const Cached* entry = nullptr;
    {
        // Held until the response is filled, because entry points into cache_ and another request
        // could replace that entry.
        std::lock_guard lock(mutex_);
        auto it = cache_.find(real);
        if (it == cache_.end() || it->second.mtime != mtime) {
            std::ifstream in(real, std::ios::binary);
            if (!in) return false;
            std::stringstream ss;
            ss << in.rdbuf();
            Cached c{mtime, ss.str(), {}};
            // Compressing pays for the big text and program files; pictures are packed already.
            std::string ext = real.extension().string();
            if (c.plain.size() > 1024 && (ext == ".js" || ext == ".wasm" || ext == ".data" || ext == ".html"))
                c.gzip = gzipOf(c.plain);
            it = cache_.insert_or_assign(real, std::move(c)).first;
        }
        entry = &it->second;
        res.status = 200;
        if (acceptsGzip && !entry->gzip.empty()) {
            res.set_content(entry->gzip, mediaType(real));
            res.set_header("Content-Encoding", "gzip");
        } else {
            res.set_content(entry->plain, mediaType(real));
        }
    }
    // Set on plain answers too, since one URL has two possible bodies and a shared cache must keep
    // them apart.
    res.set_header("Vary", "Accept-Encoding");
    // The page is looked at again on every visit; the rest is named by the build.
    res.set_header("Cache-Control", relative == "index.html" ? "no-cache" : "max-age=300");
    res.set_header("X-Content-Type-Options", "nosniff");
    return true;
}

}  // namespace lapida::server
