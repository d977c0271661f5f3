#pragma once
// Which client a request comes from, for rate limits and connection caps. Behind a load balancer
// the socket's peer is the balancer: only when the peer is a configured trusted proxy is the
// client taken from X-Forwarded-For. IPv6 clients share a budget per /64, the block one
// subscriber usually holds, so walking the addresses of one block buys no extra budget.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lapida::server {

/// An address block: "10.0.0.0/8", "2001:db8::/32", or one address.
class AddressBlock {
  public:
    /// Nothing when `text` is not an address or block.
    static std::optional<AddressBlock> parse(std::string_view text);
    bool contains(std::string_view address) const;

  private:
    unsigned char bytes_[16]{};
    int bits_ = 0;
    bool v6_ = false;
};

/// The client address of a request from `peer` carrying `forwardedFor` (the X-Forwarded-For
/// value, "" when absent). When the peer is a trusted proxy, the right-most address in the list
/// that is not itself a trusted proxy; otherwise the peer.
std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<AddressBlock>& trustedProxies);

/// The key a client's budgets are kept under: the address itself for IPv4, its /64 for IPv6.
std::string budgetKey(const std::string& address);

}  // namespace lapida::server
