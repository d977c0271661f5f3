#include "server/Storage.h"

#include "server/SqliteStorage.h"

namespace lapida::server {

std::shared_ptr<Storage> openPostgresStorage(const std::string& url);

std::shared_ptr<Storage> openStorage(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) {
        std::string path = url.substr(7);
        if (path.empty()) throw StorageError("the sqlite URL has no file path");
        return std::make_shared<SqliteStorage>(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return openPostgresStorage(url);
    throw StorageError("unknown database URL (use sqlite:PATH or postgresql://...)");
}

}  // namespace lapida::server
