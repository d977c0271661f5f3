#pragma once
// A storage that times every call of the one it wraps and counts its failures in the metrics;
// used when the configuration turns metrics on. A method added to Storage needs its line here.
#include <memory>

#include "server/Metrics.h"
#include "server/Storage.h"

namespace lapida::server {

std::shared_ptr<Storage> meteredStorage(std::shared_ptr<Storage> inner, std::shared_ptr<Metrics> metrics);

}  // namespace lapida::server
