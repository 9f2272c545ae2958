#pragma once

#include <chrono>
#include <string>

// The clean-up of the temporary files through which a save replaces a file (SaveTemporaryNames.h).
// A save killed between making its temporary file and the rename leaves that file behind, a whole
// copy of the file with the scrambled tag password in it.

// How long ago a temporary file must have been written last before a start takes it for the
// leftover of an interrupted save. A save writes and syncs its temporary file within milliseconds
// on a local disk and within seconds on a slow network share; an hour is beyond any save still at
// work, one stalled in its sync while a file server restarts included, and beyond the clock
// difference to a client on another machine that shares the home folder (a network file system
// stamps files with the server's time). Should a save still be writing so old a file, removing it
// only makes that save's rename fail, reported, with the file as it was: nothing is lost.
inline constexpr std::chrono::seconds StaleSaveTemporaryAge = std::chrono::hours(1);

// Removes what interrupted saves of the file left beside it: regular files (a symbolic link is
// neither followed nor removed) of exactly the template's name, owned by this user, last written
// at least `minimumAge` ago; a time in the future is no age. Everything else stays, and so does
// whatever cannot be looked at or removed: the clean-up never fails.
void RemoveStaleSaveTemporaries(const std::u16string& fileName,
                                std::chrono::seconds minimumAge = StaleSaveTemporaryAge) noexcept;
