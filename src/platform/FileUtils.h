#pragma once

#include <optional>
#include <string>

// File-system helpers over POSIX. Paths are texts in memory and UTF-8 towards the system;
// "/" is the only delimiter.

// The path with "/" appended unless it already ends with one (the empty path becomes "/").
std::u16string IncludeTrailingPathDelimiter(const std::u16string& path);
// The folder part of a file path, up to and including its last "/"; empty without one.
std::u16string ExtractFilePath(const std::u16string& fileName);
// The file part of a path, after its last "/".
std::u16string ExtractFileName(const std::u16string& fileName);

// The path with the extension of its file part (from its last ".") replaced; an empty
// extension removes it.
std::u16string ChangeFileExt(const std::u16string& fileName, const std::u16string& extension);

// Creates the folder and every missing folder above it, owner-only (0700), since they may
// hold the stored tag password. True when the folder exists afterwards.
bool ForceDirectories(const std::u16string& folder);

bool FileExists(const std::u16string& fileName);

// The whole content of a file; nothing when the file (or a folder above it) does not exist.
// Any other failure raises an EKolvexException that names the file.
std::optional<std::string> ReadFileBytes(const std::u16string& fileName);

// Replaces the file with the given content, owner-only (0600). The content goes to a temporary
// file in the same folder first and is renamed over the old file once it is complete, so a
// crash or a full disk never leaves a half-written file. Raises an EKolvexException that names
// the file when it cannot be written.
void WriteFileAtomically(const std::u16string& fileName, const std::string& content);

// Appends `content` to a file and closes it again. A file that does not exist yet is created
// owner-only and begins with `header`. Raises an EKolvexException naming the file when it cannot
// be created, opened or written.
void AppendToFile(const std::u16string& fileName, const std::string& header, const std::string& content);

// Copies a whole file; false when the copy is incomplete (a partial destination is removed).
bool CopyFileTo(const std::u16string& source, const std::u16string& destination);

bool DeleteFile(const std::u16string& fileName);
