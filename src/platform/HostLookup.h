#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <netdb.h>

// The addresses found for a host; a look-up that several connects waited for hands each the
// same list.
using TAddressList = std::shared_ptr<const addrinfo>;

// Resolves a host and port as ::getaddrinfo does (its default); tests put a stand-in in its place.
using THostResolver = std::function<int(const char* host, const char* port, const addrinfo* hints, addrinfo** found)>;

// Finds the addresses of a host for a TCP connect. A numeric address is taken at once; a name
// is looked up on a helper thread, so that the wait ends at the deadline, or earlier once
// cancelled() holds (checked a few times a second), even when the resolver hangs. The helper
// thread then finishes on its own: no one waits for it, also not at exit.
//
// A resolver that hangs must not gain a thread with every connect, so at most one look-up is in
// flight: a later look-up of the same name waits for the one still running and takes its answer,
// and a look-up of another name waits until it has ended before it starts its own.
class THostLookup {
public:
  explicit THostLookup(THostResolver resolver = ::getaddrinfo);
  THostLookup(const THostLookup&) = delete;
  THostLookup& operator=(const THostLookup&) = delete;

  // Throws EIdResolveError when the name does not resolve, EIdConnectTimeout at the deadline and
  // EIdNotConnected when cancelled.
  TAddressList LookUp(const std::u16string& host, const std::string& port,
                      const std::optional<std::chrono::steady_clock::time_point>& deadline,
                      const std::function<bool()>& cancelled);

private:
  struct TLookup;

  // The look-up in flight, whatever its name, or a new one of this name when none is.
  std::shared_ptr<TLookup> JoinOrStart(const std::string& host, const std::string& port);

  const THostResolver FResolver;
  std::mutex FLock;                  // guards FRunning
  std::shared_ptr<TLookup> FRunning;  // the last look-up started; it may have ended
};
