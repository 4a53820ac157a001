// What the service counts a client by: an IPv4 address as it is, an IPv6 address by its /64, the block one
// household or machine gets (a single host can take as many addresses of its /64 as it likes).
#pragma once
#include <string>
#include <string_view>

namespace top10 {

// "203.0.113.5" stays; "2001:db8:1:2:aa::5" becomes "2001:db8:1:2::/64"; an IPv4 address written as IPv6
// ("::ffff:203.0.113.5") is the IPv4 address. Text that is no address is returned unchanged.
std::string AddressKey(std::string_view address);

}  // namespace top10
