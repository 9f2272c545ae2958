#pragma once

#include <cstdint>
#include <vector>

// A payload or any other run of raw bytes. Handing one on moves it; nothing shares a buffer
// that another thread still writes.
using TIdBytes = std::vector<std::uint8_t>;
