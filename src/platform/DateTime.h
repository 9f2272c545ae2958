#pragma once

#include <chrono>
#include <string>
#include <string_view>

// A point in time as the wall clock reads it; formatting shows it as local time.
using TDateTime = std::chrono::system_clock::time_point;

inline TDateTime Now() { return std::chrono::system_clock::now(); }

// Formats a time as local time: "yyyy" year, "mm" month, "dd" day, "hh" hour (24-hour clock),
// "nn" minute, "ss" second, "zzz" millisecond, all with leading zeros; ":" is the time
// separator, which is ":" on this system; every other character stands for itself.
std::u16string FormatDateTime(std::u16string_view format, TDateTime time);
