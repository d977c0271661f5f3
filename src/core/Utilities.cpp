/*
 * Turns a count of seconds held as text into a minutes-and-seconds label, by trimming it, parsing
 * it strictly and splitting the total at 60.
 */
#include "core/Utilities.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace lapida {

std::string Utilities::FromSecondsToTimeFormat(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars accepts a leading minus but not a plus, so one plus is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t total = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), total);
    // Checking the end rejects "12a", which from_chars would otherwise read as 12.
    if (ec != std::errc{} || end != text.data() + text.size() || total < 0) total = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dmin %02ds", total / 60, total % 60);
    return buf;
}

}  // namespace lapida
