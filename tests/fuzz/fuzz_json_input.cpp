// Request bodies as the handlers read them: the object parse and the field readers.
#include <cstddef>
#include <cstdint>

#include "server/ApiError.h"
#include "server/JsonInput.h"

using namespace lapida::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        Json j = parseObject(body);
        for (const char* field : {"deviceId", "displayName", "data", "maxResultsCount", "Logs"}) {
            try {
                requireString(j, field, 0, 64);
            } catch (const ApiError&) {
            }
            try {
                optionalInt(j, field, -5, 100, 0);
            } catch (const ApiError&) {
            }
            try {
                optionalBool(j, field, false);
            } catch (const ApiError&) {
            }
        }
        (void)j.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const ApiError& e) {
        if (e.status != 400) __builtin_trap();  // a bad body is a 400, nothing else
    }
    return 0;
}
