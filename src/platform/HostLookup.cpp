/*
 * Resolves a host for a TCP connect. Numeric addresses are parsed at once, while names go to one
 * detached helper thread whose result sits in a shared TLookup. JoinOrStart, under FLock, hands
 * out the running look-up or starts a new one. LookUp then waits on that look-up's condition
 * variable in slices of at most CancelCheck, so cancellation and the deadline are noticed while
 * the resolver blocks. A caller whose name differs from the running look-up's waits for it to end
 * and then tries again.
 */
#include "platform/HostLookup.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <thread>
#include <utility>

#include "platform/IdExceptions.h"
#include "platform/TextConversion.h"

namespace {

constexpr std::chrono::milliseconds CancelCheck{100};

addrinfo StreamHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

std::u16string LookupFailureText(int result, int error) {
  return result == EAI_SYSTEM ? SystemErrorText(error) : Utf8ToUtf16(::gai_strerror(result));
}

// Ties freeaddrinfo to the list, so the addresses are freed when the last holder lets go; a null
// result stays an empty list.
TAddressList OwnedAddresses(addrinfo* addresses) {
  return addresses == nullptr ? TAddressList() : TAddressList(addresses, &::freeaddrinfo);
}

}  // namespace

// Shared by the helper thread and every connect that waits for it: whichever lets go last
// frees it.
struct THostLookup::TLookup {
  TLookup(std::string host, std::string port) : Host(std::move(host)), Port(std::move(port)) {}

  bool IsDone() {
    std::lock_guard<std::mutex> lock(Lock);
    return Done;
  }

  const std::string Host;
  const std::string Port;
  std::mutex Lock;  // guards the rest
  std::condition_variable Finished;
  bool Done = false;
  int Result = 0;
  int Error = 0;
  TAddressList Addresses;
};

THostLookup::THostLookup(THostResolver resolver) : FResolver(std::move(resolver)) {}

TAddressList THostLookup::LookUp(const std::u16string& host, const std::string& port,
                                 const std::optional<std::chrono::steady_clock::time_point>& deadline,
                                 const std::function<bool()>& cancelled) {
  const std::string hostName = Utf16ToUtf8(host);
  const addrinfo numeric = StreamHints(AI_NUMERICHOST);
  addrinfo* addresses = nullptr;
  // AI_NUMERICHOST keeps this call away from any name service. EAI_NONAME means the text is no
  // numeric address, so it must be looked up by name.
  const int numericResult = ::getaddrinfo(hostName.c_str(), port.c_str(), &numeric, &addresses);
  if (numericResult == 0) {
    return OwnedAddresses(addresses);
  }
  if (numericResult != EAI_NONAME) {
    throw EIdResolveError(host, LookupFailureText(numericResult, errno));
  }

  for (;;) {
    const auto lookup = JoinOrStart(hostName, port);
    std::unique_lock<std::mutex> lock(lookup->Lock);
    while (!lookup->Done) {
      if (cancelled()) {
        throw EIdNotConnected();
      }
      // Wakes at least every 100 ms to poll cancelled(), and sooner when the deadline comes first.
      auto wakeUp = std::chrono::steady_clock::now() + CancelCheck;
      if (deadline) {
        if (std::chrono::steady_clock::now() >= *deadline) {
          throw EIdConnectTimeout();
        }
        wakeUp = std::min(wakeUp, *deadline);
      }
      lookup->Finished.wait_until(lock, wakeUp);
    }
    if (lookup->Host != hostName || lookup->Port != port) {
      continue;  // it was another name's; now ours can start
    }
    if (lookup->Result != 0) {
      throw EIdResolveError(host, LookupFailureText(lookup->Result, lookup->Error));
    }
    return lookup->Addresses;
  }
}

std::shared_ptr<THostLookup::TLookup> THostLookup::JoinOrStart(const std::string& host, const std::string& port) {
  std::lock_guard<std::mutex> lock(FLock);
  // A finished look-up is replaced even when it was for this same name, so a stored failure is
  // never handed out again.
  if (FRunning && !FRunning->IsDone()) {
    return FRunning;
  }
  auto lookup = std::make_shared<TLookup>(host, port);
  // Started before it is stored: a thread that cannot be started leaves no look-up behind that
  // would never end.
  std::thread([lookup, resolver = FResolver] {
    const addrinfo hints = StreamHints(0);
    addrinfo* found = nullptr;
    const int result = resolver(lookup->Host.c_str(), lookup->Port.c_str(), &hints, &found);
    // errno is taken right after the resolver returns, since it matters only for EAI_SYSTEM and
    // the locking that follows could change it.
    const int error = errno;
    {
      std::lock_guard<std::mutex> guard(lookup->Lock);
      lookup->Result = result;
      lookup->Error = error;
      lookup->Addresses = OwnedAddresses(found);
      lookup->Done = true;
    }
    lookup->Finished.notify_all();
  }).detach();
  FRunning = lookup;
  return lookup;
}
