#pragma once

#include <string>
#include <string_view>

// The names of the temporary files through which a save replaces a file: ".<name>.XXXXXX" beside
// it (beside the target of its symbolic links), the six X filled in by mkstemp. The names are made
// and recognised here alone, so that a clean-up takes exactly what a save leaves.

// The template for mkostemp: the target's folder, ".", the target's name, "." and six "X".
std::string SaveTemporaryTemplate(const std::string& target);

// Whether mkstemp can have made the file name `name` from `templateName`, the file name part of
// a template: the fixed part as it stands, then a letter or digit for each X.
bool IsSaveTemporaryName(std::string_view name, std::string_view templateName);
