#pragma once

#include <optional>
#include <string>

// File-system helpers over POSIX. Paths are texts in memory and their own bytes towards the
// system (Utf16ToSystemPath); "/" is the only delimiter.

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

// Raises an EKolvexException that names the file: `action`, the file in quotes, and the system's
// text for the error number, as every failure of these helpers reads.
[[noreturn]] void RaiseFileError(const char16_t* action, const std::u16string& fileName, int error);

// The system path of the file that a chain of symbolic links ends in (it need not exist), so that
// a write replaces the target and the links stay as the user made them. Raises an
// EKolvexException naming the file when a link cannot be read or the chain does not end.
std::string ResolveSymbolicLinks(const std::u16string& fileName);

// Only regular files are read, written or copied: whatever stands at a path is opened without
// blocking, and a folder, named pipe or device there is a failed read or write (a named pipe
// would block the client for good, a device such as /dev/zero would be read without end).

// The whole content of a file; nothing when the file (or a folder above it) does not exist.
// Any other failure, a file larger than `maximumSize` bytes included, raises an EKolvexException
// that names the file.
std::optional<std::string> ReadFileBytes(const std::u16string& fileName, std::size_t maximumSize);

// Replaces the file with the given content, owner-only (0600). A file that holds the content
// already is left as it is, since there is nothing to write, and so no full disk and no read-only
// file or folder can fail it; only the permissions of group and others are taken from it. Other
// content goes to a temporary file in the same folder first and is renamed over the old file once
// it is complete, so a crash or a full disk never leaves a half-written file. What the user set up
// is respected: a symbolic link stays and its target is written; a file that cannot be opened for
// writing (made read-only) is a failed write; a writable file in a folder that takes no new file
// is written in place, once room for the whole new content has been made (reserved, or where the
// file system cannot reserve space, taken by writing the part beyond the old end first), so that
// a full disk fails the write with the file unchanged. Raises an EKolvexException that names the
// file when it cannot be written.
void WriteFileAtomically(const std::u16string& fileName, const std::string& content);

// Appends `content` to a file and closes it again. A file that does not exist yet is created
// owner-only; a new or empty file begins with `header`. Content written only in part is taken
// back, and a file whose last line was cut short anyway gets a line feed first, so that the
// content starts on a line of its own. Raises an EKolvexException naming the file when it cannot
// be created, opened or written.
void AppendToFile(const std::u16string& fileName, const std::string& header, const std::string& content);

// Copies a whole regular file to a new file; false when the destination exists already (it is
// never replaced) or the copy is incomplete (a partial destination is removed).
bool CopyFileTo(const std::u16string& source, const std::u16string& destination);

bool DeleteFile(const std::u16string& fileName);
// Cuts the file to length 0; false when it cannot be.
bool EmptyFile(const std::u16string& fileName);
// True when the regular file exists and can be opened for writing as it stands: not read-only,
// not append-only.
bool IsFileWritable(const std::u16string& fileName);
