#pragma once

#include <string>

// The login name of the effective user.
std::u16string GetUserName();
// The host name of this computer; empty when the system reports none.
std::u16string GetComputerName();
