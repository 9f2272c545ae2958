/*
 * Starts the client with HOME in the test's temporary folder, gathers the environment it gets on a
 * virtual display, writes its settings beforehand and reads its log afterwards. StartClientOn puts
 * the sanitizer options first, then the display's variables, then the caller's, and StartClient
 * appends HOME last. Without its default, the offscreen platform is left out and the display's xcb
 * applies.
 */
#include "ClientFixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "settings/KolvexClientSettings.h"

namespace {

// The variable as given to this process, with the options added.
std::string WithSanitizerOptions(const std::string& variable, const std::string& options) {
  const char* const given = std::getenv(variable.c_str());
  // LSAN_OPTIONS given as "a=1" gives "LSAN_OPTIONS=a=1:suppressions=…"; when unset, only the
  // added options follow the '='.
  return variable + "=" + (given != nullptr ? std::string(given) + ":" : std::string()) + options;
}

}  // namespace

std::unique_ptr<TChildProcess> ClientFixture::StartClient(const std::vector<std::string>& switches,
                                                          std::vector<std::string> variables) {
  std::vector<std::string> arguments{KOLVEX_MINI_CLIENT_PATH};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  // Added in every case, so each client's files go into the temporary home.
  variables.push_back("HOME=" + Home.Path());
  return std::make_unique<TChildProcess>(std::move(arguments), variables);
}

std::unique_ptr<TChildProcess> ClientFixture::StartClientOn(const TDesktop& desktop,
                                                            const std::vector<std::string>& switches,
                                                            const std::vector<std::string>& variables) {
  std::vector<std::string> all = SanitizerOptionsForTheDisplay();
  const std::vector<std::string> onTheDesktop = desktop.Variables();
  all.insert(all.end(), onTheDesktop.begin(), onTheDesktop.end());
  all.insert(all.end(), variables.begin(), variables.end());
  return StartClient(switches, std::move(all));
}

std::vector<std::string> ClientFixture::SanitizerOptionsForTheDisplay() const {
  const std::string suppressions = Home.Path() + "/leak-suppressions.txt";
  // Rewritten on each call so the file exists in this test's home before the client reads it.
  WriteTestFile(suppressions, "leak:libdbus-1.so\n");
  return {WithSanitizerOptions("LSAN_OPTIONS", "suppressions=" + suppressions + ":print_suppressions=0"),
          WithSanitizerOptions("TSAN_OPTIONS", "ignore_noninstrumented_modules=1")};
}

void ClientFixture::StoreDetails(const std::u16string& tagData, const std::u16string& tagPassword,
                                 std::int32_t popupTimeout) {
  TKolvexClientSettings& settings = GKolvexClientSettings();
  settings.SetAllowDetailsStorage(true);
  settings.SetKeepUserDetails(true);
  settings.SetDetailsPopupTimeout(popupTimeout);
  settings.SetTagData(tagData);
  settings.SetTagPassword(tagPassword);
  // The client is a separate process, so it sees these values only through the saved files.
  settings.SaveSettings();
  FreeKolvexClientSettings();
}

std::string ClientFixture::Log() const {
  return ReadTestFile(Home.Path() + "/kolvex/log/KolvexMiniClient.log");
}

std::string ClientFixture::LastLogLine() const {
  std::istringstream log(Log());
  std::string line;
  std::string last;
  // Blank lines, such as the one after the final newline, are skipped; an empty log gives "".
  while (std::getline(log, line)) {
    if (!line.empty()) {
      last = line;
    }
  }
  return last;
}

std::string ClientFixture::RandomLoopbackAddress() {
  std::random_device random;
  // Each of the three bytes is in 1..254, so no part is 0 or 255.
  std::uniform_int_distribution<int> byte(1, 254);
  return "127." + std::to_string(byte(random)) + "." + std::to_string(byte(random)) + "." + std::to_string(byte(random));
}

bool ExitedWith(const std::optional<int>& status, int exitCode) {
  // Fails for no status and for a process ended by a signal, where WIFEXITED is false; exit(1)
  // gives status 256 on Linux, whose WEXITSTATUS is 1.
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == exitCode;
}
