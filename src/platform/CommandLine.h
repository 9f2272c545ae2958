#pragma once

#include <string>
#include <vector>

// The command line of the running program, as the operating system passed it. The program
// start records argv; tests may record any arguments. Until something is recorded, the
// arguments are those of /proc/self/cmdline.
void SetApplicationArguments(int argc, const char* const* argv);
void SetApplicationArguments(const std::vector<std::u16string>& arguments);

// Argument `index` (0 is the path under which the executable was started); the empty text
// when there is no such argument.
std::u16string ParamStr(int index);
// The number of arguments after argument 0.
int ParamCount();
