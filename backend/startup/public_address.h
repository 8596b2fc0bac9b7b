#pragma once
// The wide-area address shown in the start-up banner: the configured domain, or the public
// address that outside echo services report.

#include <string>
#include <vector>

#include "config/config.h"

namespace startup {

// The address built from zdsoft.domain and zdsoft.ssl, or empty text when the domain counts as
// not set (empty, or beginning with "localhost"). listen_address is ":" and the port.
std::string DomainAddress(const config::ZdsoftConfig& zdsoft, const std::string& listen_address);

// Asks each echo service in turn (3 s each); the first answer that is an IPv4 or IPv6 address,
// or empty text.
std::string GetPublicIP(const std::vector<std::string>& echo_services);

// What the public-address task delivers: the domain address, else "http://" + public address
// (IPv6 in brackets) + listen_address, else empty text.
std::string WideAreaAddress(const config::Config& config, const std::string& listen_address);

}  // namespace startup
