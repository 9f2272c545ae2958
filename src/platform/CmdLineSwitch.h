#pragma once

#include <string>
#include <string_view>
#include <vector>

// The command-line parameters after the program path, as UTF-16 texts.
using TCmdLineParams = std::vector<std::u16string>;

// Searches the parameters from the first to the last for the switch `name` and stops at the
// first match. A parameter matches when it starts with "-" followed by the name (ASCII letters
// in any case); longer parameters match too, so -helpme matches "help". The value is the rest of
// the parameter after the name, one ":" right after the name skipped; it is empty when the
// parameter holds nothing more. A following parameter is never taken as the value.
// `value` is emptied before the search.
bool FindCmdLineSwitch(const TCmdLineParams& params, std::u16string_view name, std::u16string& value);
