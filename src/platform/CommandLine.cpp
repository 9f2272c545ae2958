/*
 * Keeps the program's arguments as UTF-16 texts. Until SetApplicationArguments records a list,
 * each call reads the NUL-separated entries of /proc/self/cmdline anew. Every reader copies the
 * list under the lock, so a later recording never changes a list that is already in use.
 */
#include "platform/CommandLine.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/TextConversion.h"

namespace {

// Logging reads argument 0 from any thread, so the recording is guarded.
std::mutex GArgumentsLock;
std::optional<std::vector<std::u16string>> GRecordedArguments;

std::vector<std::u16string> ArgumentsOfThisProcess() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> arguments;
  std::size_t start = 0;
  // Each argument ends with a NUL, and a last one without it is still taken. The final NUL adds no
  // empty entry, since start then equals the size.
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) {
      end = raw.size();
    }
    arguments.push_back(Utf8ToUtf16(std::string_view(raw).substr(start, end - start)));
    start = end + 1;
  }
  return arguments;
}

std::vector<std::u16string> CurrentArguments() {
  {
    std::lock_guard<std::mutex> lock(GArgumentsLock);
    if (GRecordedArguments) {
      return *GRecordedArguments;
    }
  }
  return ArgumentsOfThisProcess();
}

}  // namespace

void SetApplicationArguments(int argc, const char* const* argv) {
  std::vector<std::u16string> arguments;
  // Stops at argc or at the first null entry, whichever comes first.
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
    arguments.push_back(Utf8ToUtf16(argv[i]));
  }
  SetApplicationArguments(arguments);
}

void SetApplicationArguments(const std::vector<std::u16string>& arguments) {
  std::lock_guard<std::mutex> lock(GArgumentsLock);
  GRecordedArguments = arguments;
}

std::u16string ParamStr(int index) {
  const std::vector<std::u16string> arguments = CurrentArguments();
  if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) {
    return {};
  }
  return arguments[static_cast<std::size_t>(index)];
}

int ParamCount() {
  const std::size_t count = CurrentArguments().size();
  // An empty list, as from an unreadable /proc file, counts 0 rather than -1.
  return count == 0 ? 0 : static_cast<int>(count - 1);
}
