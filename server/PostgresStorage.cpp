#include "server/Storage.h"

namespace lapida::server {

std::shared_ptr<Storage> openPostgresStorage(const std::string&) {
    throw StorageError("this build has no PostgreSQL back end yet");
}

}  // namespace lapida::server
