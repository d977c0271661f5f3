#pragma once
// Serves a folder of files (the browser build) beside the API, on the same origin: a GET for a
// path outside /v1/ answers the file under the folder, with its media type and, for the large
// text and program files, gzip when the client takes it. Paths are confined to the folder.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "server/HttpServer.h"

namespace lapida::server {

class StaticFiles {
  public:
    explicit StaticFiles(std::filesystem::path root);

    /// Fills `res` for a GET or HEAD of `urlPath` ("/" is index.html). False when the path is not
    /// one of the folder's files (the caller answers 404). Thread-safe.
    bool serve(std::string_view urlPath, bool acceptsGzip, HttpResponse& res);

    /// "/lapida.wasm" → "application/wasm"; unknown kinds are "application/octet-stream".
    static std::string mediaType(const std::filesystem::path& file);

  private:
    struct Cached {
        std::filesystem::file_time_type mtime;
        std::string plain, gzip;
    };
    std::filesystem::path root_;
    std::mutex mutex_;
    std::map<std::filesystem::path, Cached> cache_;
};

}  // namespace lapida::server
