#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <netdb.h>

using TAddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// The addresses of a host for a TCP connect. A numeric address is taken at once; a name is
// looked up on a helper thread, so that the wait ends at the deadline, or earlier once
// cancelled() holds (checked a few times a second), even when the system's resolver hangs.
// The helper thread then finishes on its own and frees what it found.
//
// Throws EIdResolveError when the name does not resolve, EIdConnectTimeout at the deadline and
// EIdNotConnected when cancelled.
TAddressList LookUpHost(const std::u16string& host, const std::string& port,
                        const std::optional<std::chrono::steady_clock::time_point>& deadline,
                        const std::function<bool()>& cancelled);
