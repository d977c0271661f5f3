// The text rules outside input meets: UTF-8 length, tokens, display names, client addresses.
#include <cstddef>
#include <cstdint>

#include "server/ClientAddress.h"
#include "server/TextRules.h"

using namespace lapida::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto length = utf8Length(text);
    (void)isToken(text, 1, 64, "._:-");
    DisplayNameCheck name = checkDisplayName(text);
    if (name.ok) {
        if (!length) __builtin_trap();  // accepted only when it is UTF-8
        // What is stored passes again, unchanged, with the same key.
        DisplayNameCheck again = checkDisplayName(name.name);
        if (!again.ok || again.name != name.name || again.key != name.key) __builtin_trap();
    } else if (name.problem.empty()) {
        __builtin_trap();
    }
    std::string s(text);
    auto split = s.find('\n');
    std::string peer = s.substr(0, split);
    std::string forwarded = split == std::string::npos ? "" : s.substr(split + 1);
    std::vector<AddressBlock> proxies;
    if (auto b = AddressBlock::parse(peer)) proxies.push_back(*b);
    (void)budgetKey(clientAddress(peer, forwarded, proxies));
    return 0;
}
