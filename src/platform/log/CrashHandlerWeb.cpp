#include "platform/log/CrashHandler.h"

// A page has no signals to catch and no process to outlive: the browser reports its own faults.
namespace lapida {

void CrashHandler::install(const std::filesystem::path&) {}
void CrashHandler::setContext(std::string_view, std::string_view) {}

}  // namespace lapida
