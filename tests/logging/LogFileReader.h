#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

inline bool IsHeaderLine(const std::string& line) {
  return std::regex_match(line, std::regex(R"(Log file created \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"));
}

// A line with a time stamp, the version field, thread 000000 and the given level field and text.
inline bool IsLogLine(const std::string& line, const std::string& levelField, const std::string& text) {
  const std::string prefix = line.substr(0, 24);
  const std::string version = Utf16ToUtf8(PadString(GetApplicationVersionString(), 12));
  return std::regex_match(prefix, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\|)")) &&
         line.substr(24) == version + "|000000|" + levelField + "| " + text;
}
