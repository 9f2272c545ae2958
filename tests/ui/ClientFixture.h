#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Desktop.h"
#include "support/TemporaryHome.h"
#include "support/UserDetailsExchange.h"

// The real program against a test Tessaron, with HOME in a temporary folder.
class ClientFixture : public ::testing::Test {
protected:
  static constexpr std::uint16_t TessaronPort = 10049;

  // The client with the given switches, on Qt's offscreen platform unless `variables` say else.
  std::unique_ptr<TChildProcess> StartClient(const std::vector<std::string>& switches,
                                             std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen"});

  // The client with the given switches on the desktop, with the given variables besides.
  std::unique_ptr<TChildProcess> StartClientOn(const TDesktop& desktop, const std::vector<std::string>& switches,
                                               const std::vector<std::string>& variables = {});

  // On an X display Qt's accessibility bridge starts a D-Bus thread. The D-Bus library keeps
  // some allocations until the process ends, and Qt, built without the thread sanitizer, shares
  // data between that thread and the main thread in ways the sanitizer cannot see. The leak
  // checker is told of the one, and the thread sanitizer looks only at the memory calls of
  // instrumented code; other builds ignore the options.
  std::vector<std::string> SanitizerOptionsForTheDisplay() const;

  // Settings that keep the given details and let the client answer a prompt with them by itself,
  // popupTimeout ms after it opens (never for 0).
  static void StoreDetails(const std::u16string& tagData, const std::u16string& tagPassword, std::int32_t popupTimeout);

  std::string Log() const;
  std::string LastLogLine() const;

  TTemporaryHome Home;
  const std::string Address = RandomLoopbackAddress();
  TTessaronTestPeer Peer{Address, TessaronPort};

private:
  // The program always connects to the Tessaron's port; an address of its own in 127.0.0.0/8
  // keeps each test apart from anything else on the machine.
  static std::string RandomLoopbackAddress();
};

bool ExitedWith(const std::optional<int>& status, int exitCode);
