#include "platform/HostLookup.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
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

// Shared by the waiting thread and the helper thread: whichever lets go last frees it.
struct TLookup {
  std::mutex Lock;
  std::condition_variable Finished;
  bool Done = false;
  int Result = 0;
  int Error = 0;
  addrinfo* Addresses = nullptr;

  ~TLookup() {
    if (Addresses != nullptr) {
      ::freeaddrinfo(Addresses);
    }
  }
};

}  // namespace

TAddressList LookUpHost(const std::u16string& host, const std::string& port,
                        const std::optional<std::chrono::steady_clock::time_point>& deadline,
                        const std::function<bool()>& cancelled) {
  const std::string hostName = Utf16ToUtf8(host);
  const addrinfo numeric = StreamHints(AI_NUMERICHOST);
  addrinfo* addresses = nullptr;
  const int numericResult = ::getaddrinfo(hostName.c_str(), port.c_str(), &numeric, &addresses);
  if (numericResult == 0) {
    return TAddressList(addresses, &::freeaddrinfo);
  }
  if (numericResult != EAI_NONAME) {
    throw EIdResolveError(host, LookupFailureText(numericResult, errno));
  }

  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, hostName, port] {
    const addrinfo hints = StreamHints(0);
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(hostName.c_str(), port.c_str(), &hints, &found);
    const int error = errno;
    {
      std::lock_guard<std::mutex> lock(lookup->Lock);
      lookup->Result = result;
      lookup->Error = error;
      lookup->Addresses = found;
      lookup->Done = true;
    }
    lookup->Finished.notify_all();
  }).detach();

  std::unique_lock<std::mutex> lock(lookup->Lock);
  while (!lookup->Done) {
    if (cancelled()) {
      throw EIdNotConnected();
    }
    auto wakeUp = std::chrono::steady_clock::now() + CancelCheck;
    if (deadline) {
      if (std::chrono::steady_clock::now() >= *deadline) {
        throw EIdConnectTimeout();
      }
      wakeUp = std::min(wakeUp, *deadline);
    }
    lookup->Finished.wait_until(lock, wakeUp);
  }
  if (lookup->Result != 0) {
    throw EIdResolveError(host, LookupFailureText(lookup->Result, lookup->Error));
  }
  return TAddressList(std::exchange(lookup->Addresses, nullptr), &::freeaddrinfo);
}
