#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "logging/KolvexLog.h"
#include "platform/FileUtils.h"
#include "platform/TextConversion.h"
#include "settings/KolvexUtils.h"
#include "support/TemporaryHome.h"

// The lines of a log file, without their line feeds.
inline std::vector<std::string> ReadLogLines(const std::string& fileName) {
  std::vector<std::string> lines;
  std::istringstream text(ReadTestFile(fileName));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  return lines;
}

// "#" in the pattern stands for any digit, every other character for itself.
inline bool MatchesPattern(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool matches = pattern[i] == '#' ? text[i] >= '0' && text[i] <= '9' : text[i] == pattern[i];
    if (!matches) {
      return false;
    }
  }
  return true;
}

// Stops the log as the program end does, and returns the lines of its file in the current HOME
// that carry an entry (not the header line nor the empty lines of each start).
inline std::vector<std::string> StoppedLogEntries() {
  FreeLogManager();
  std::vector<std::string> lines =
      ReadLogLines(Utf16ToUtf8(IncludeTrailingPathDelimiter(GetKolvexLogPath()) + GetApplicationName() + u".log"));
  std::erase_if(lines, [](const std::string& line) { return line.empty() || line.rfind("Log file created ", 0) == 0; });
  return lines;
}

inline bool IsHeaderLine(const std::string& line) {
  return MatchesPattern(line, "Log file created ####-##-## ##:##:##");
}

// A line with a time stamp, the version field, thread 000000 and the given level field and text.
inline bool IsLogLine(const std::string& line, const std::string& levelField, const std::string& text) {
  const std::string version = Utf16ToUtf8(PadString(GetApplicationVersionString(), 12));
  return MatchesPattern(line.substr(0, 24), "####-##-## ##:##:##.###|") &&
         line.substr(std::min<std::size_t>(24, line.size())) == version + "|000000|" + levelField + "| " + text;
}
