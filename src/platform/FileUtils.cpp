#include "platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>

#include "platform/KolvexException.h"
#include "platform/SaveTemporaryNames.h"
#include "platform/TextConversion.h"

namespace {

constexpr mode_t OwnerOnlyFolder = 0700;
constexpr mode_t OwnerOnlyFile = 0600;

// Stands in for an errno value when the path names something other than a regular file.
constexpr int NotARegularFile = -1;

// Closes the descriptor on every way out.
class TFileDescriptor {
public:
  explicit TFileDescriptor(int descriptor) : FDescriptor(descriptor) {}
  ~TFileDescriptor() {
    if (FDescriptor >= 0) {
      ::close(FDescriptor);
    }
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const noexcept { return FDescriptor; }
  // Closes now and reports the failure of a close, which can be the first sign of a full disk.
  bool Close() noexcept {
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    return ::close(descriptor) == 0;
  }

private:
  int FDescriptor;
};

// Writes everything, at `offset` when one is given and otherwise where the descriptor stands, or
// reports the failure in errno.
bool WriteAll(int descriptor, const char* data, std::size_t size, std::optional<off_t> offset = std::nullopt) {
  while (size > 0) {
    const ssize_t written = offset ? ::pwrite(descriptor, data, size, *offset) : ::write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    if (offset) {
      *offset += written;
    }
  }
  return true;
}

// Opens an existing file and keeps it only when it is a regular file; otherwise -1, with the
// reason in `error`. Whatever stands at the path is opened without blocking and never becomes
// the controlling terminal: a named pipe would block the open or the read for good, and a
// device such as /dev/zero would be read without end.
int OpenRegularFile(const std::string& path, int flags, int& error) {
  const int descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    // Only what is no regular file answers so: a pipe without a reader, a socket, a device
    // without its driver.
    error = errno == ENXIO ? NotARegularFile : errno;
    return -1;
  }
  struct stat status {};
  const bool known = ::fstat(descriptor, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    error = !known ? errno : (S_ISDIR(status.st_mode) ? EISDIR : NotARegularFile);
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// True when the file is a regular file that can be opened for writing as it is, without
// changing it; an append-only or read-only file cannot. Otherwise the reason is in `error`.
bool CanOpenForWriting(const std::string& path, int& error) {
  TFileDescriptor file(OpenRegularFile(path, O_WRONLY, error));
  return file.Get() >= 0;
}

// Whether the file system answered that it cannot reserve space at all, as file systems without
// extents, many network and FUSE file systems do.
bool ReservationUnsupported(int error) { return error == EOPNOTSUPP || error == ENOSYS; }

// Asks the file system for room for `length` bytes from the start. Only the system call: the C
// library's emulation (posix_fallocate) would have to read the file, which a descriptor opened
// write-only cannot, and writes into it. The error number, or 0.
int Allocate(int descriptor, off_t length) {
  for (;;) {
    if (::fallocate(descriptor, 0, 0, length) == 0) {
      return 0;
    }
    if (errno != EINTR) {
      return errno;
    }
  }
}

// Gives the file room for the whole of `content` before any byte it holds changes, so that a full
// disk or a file-size limit fails the write while the file is still as it was. Where the file
// system cannot reserve space, the part of the content that lies beyond the present end is
// written there and synced first (a network file system may report a full disk only then); the
// rest then only overwrites bytes the file already has. A failed attempt is cut back to the
// former length. The error number, or 0; `writtenFrom` tells where the content already stands
// in the file, so that only what lies before it is left to write.
int ReserveRoom(int descriptor, const std::string& content, off_t formerLength, std::size_t& writtenFrom) {
  const auto length = static_cast<off_t>(content.size());
  writtenFrom = content.size();
  if (length == 0) {
    return 0;
  }
  int error = Allocate(descriptor, length);
  if (ReservationUnsupported(error)) {
    error = 0;
    if (length > formerLength) {
      const auto tail = static_cast<std::size_t>(formerLength);
      if (WriteAll(descriptor, content.data() + tail, content.size() - tail, formerLength) &&
          ::fdatasync(descriptor) == 0) {
        writtenFrom = tail;
      } else {
        error = errno;
      }
    }
  }
  struct stat status {};
  if (error != 0 && ::fstat(descriptor, &status) == 0 && status.st_size != formerLength) {
    ::ftruncate(descriptor, formerLength);
  }
  return error;
}

// Overwrites the file where it is, when its folder takes no new file: not atomic, but the only
// way to honour a writable file in a read-only folder. The whole new content has room before
// the first byte changes. The error number on failure, or 0.
int WriteInPlace(const std::string& path, const std::string& content) {
  int error = 0;
  TFileDescriptor file(OpenRegularFile(path, O_WRONLY, error));
  struct stat status {};
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0) {
    return file.Get() < 0 ? error : errno;
  }
  std::size_t writtenFrom = 0;
  error = ReserveRoom(file.Get(), content, status.st_size, writtenFrom);
  if (error != 0) {
    return error;
  }
  ::fchmod(file.Get(), OwnerOnlyFile);  // best effort: the folder's owner may own the file too
  if (!WriteAll(file.Get(), content.data(), writtenFrom, off_t{0}) ||
      ::ftruncate(file.Get(), static_cast<off_t>(content.size())) != 0 || ::fsync(file.Get()) != 0) {
    return errno;
  }
  return file.Close() ? 0 : errno;
}

// Whether what the descriptor reads from where it stands is exactly `content`, no more than which
// is read.
bool ReadsAs(int descriptor, std::string_view content) {
  char buffer[65536];
  while (!content.empty()) {
    const ssize_t count = ::read(descriptor, buffer, std::min(sizeof buffer, content.size()));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    const auto size = static_cast<std::size_t>(count);
    if (count <= 0 || content.substr(0, size) != std::string_view(buffer, size)) {
      return false;
    }
    content.remove_prefix(size);
  }
  return true;
}

// A save of the bytes that the file holds already writes nothing, and so needs no room and no new
// file: on a full disk, over quota, in a read-only folder or for a read-only file it cannot fail.
// A file that others may use is made owner-only by clearing their bits alone, which never grants
// a permission. False when the file is to be written as usual: missing, no regular file,
// unreadable, different, or its permissions cannot be changed (a file of another owner).
bool HoldsContentAlready(const std::string& target, const std::string& content) {
  constexpr mode_t OthersBits = S_IRWXG | S_IRWXO;
  int error = 0;
  TFileDescriptor file(OpenRegularFile(target, O_RDONLY, error));
  struct stat status {};
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || status.st_size != static_cast<off_t>(content.size()) ||
      !ReadsAs(file.Get(), content)) {
    return false;
  }
  return (status.st_mode & OthersBits) == 0 || ::fchmod(file.Get(), status.st_mode & 07777 & ~OthersBits) == 0;
}

// Whether the file's last byte ends a line; one that cannot be read (opened write-only) counts
// as ending it.
bool EndsWithLineFeed(int descriptor, off_t length) {
  char last = '\n';
  return ::pread(descriptor, &last, 1, length - 1) != 1 || last == '\n';
}

}  // namespace

void RaiseFileError(const char16_t* action, const std::u16string& fileName, int error) {
  const std::u16string reason = error == NotARegularFile ? u"not a regular file" : SystemErrorText(error);
  throw EKolvexException(std::u16string(action) + u" \"" + fileName + u"\": " + reason);
}

std::u16string IncludeTrailingPathDelimiter(const std::u16string& path) {
  if (!path.empty() && path.back() == u'/') {
    return path;
  }
  return path + u'/';
}

std::u16string ExtractFilePath(const std::u16string& fileName) {
  const std::size_t delimiter = fileName.rfind(u'/');
  return delimiter == std::u16string::npos ? std::u16string() : fileName.substr(0, delimiter + 1);
}

std::u16string ExtractFileName(const std::u16string& fileName) {
  const std::size_t delimiter = fileName.rfind(u'/');
  return delimiter == std::u16string::npos ? fileName : fileName.substr(delimiter + 1);
}

std::u16string ChangeFileExt(const std::u16string& fileName, const std::u16string& extension) {
  const std::size_t folderLength = fileName.size() - ExtractFileName(fileName).size();
  const std::size_t dot = fileName.rfind(u'.');
  const bool hasExtension = dot != std::u16string::npos && dot >= folderLength;
  return (hasExtension ? fileName.substr(0, dot) : fileName) + extension;
}

bool ForceDirectories(const std::u16string& folder) {
  const std::string path = Utf16ToSystemPath(folder);
  if (path.empty()) {
    return false;
  }
  for (std::size_t end = path.find('/', 1); ; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), OwnerOnlyFolder) != 0 && errno != EEXIST) {
      return false;
    }
    if (end == std::string::npos) {
      break;
    }
  }
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FileExists(const std::u16string& fileName) {
  struct stat status {};
  return ::stat(Utf16ToSystemPath(fileName).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::optional<std::string> ReadFileBytes(const std::u16string& fileName, std::size_t maximumSize) {
  int error = 0;
  TFileDescriptor file(OpenRegularFile(Utf16ToSystemPath(fileName), O_RDONLY, error));
  if (file.Get() < 0) {
    if (error == ENOENT || error == ENOTDIR) {
      return std::nullopt;
    }
    RaiseFileError(u"Cannot read", fileName, error);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
    if (count == 0) {
      return content;
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      RaiseFileError(u"Cannot read", fileName, errno);
    }
    content.append(buffer, static_cast<std::size_t>(count));
    if (content.size() > maximumSize) {
      RaiseFileError(u"Cannot read", fileName, EFBIG);
    }
  }
}

std::string ResolveSymbolicLinks(const std::u16string& fileName) {
  constexpr int MaximumLinks = 40;  // as the system's own limit before ELOOP
  std::string path = Utf16ToSystemPath(fileName);
  for (int links = 0; links < MaximumLinks; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return path;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      RaiseFileError(u"Cannot write", fileName, errno);
    }
    target.resize(static_cast<std::size_t>(length));
    path = !target.empty() && target.front() == '/' ? target : path.substr(0, path.rfind('/') + 1) + target;
  }
  RaiseFileError(u"Cannot write", fileName, ELOOP);
}

void WriteFileAtomically(const std::u16string& fileName, const std::string& content) {
  const std::string target = ResolveSymbolicLinks(fileName);
  if (HoldsContentAlready(target, content)) {
    return;
  }
  struct stat status {};
  const bool exists = ::stat(target.c_str(), &status) == 0;
  int openError = 0;
  if (exists && !CanOpenForWriting(target, openError)) {
    RaiseFileError(u"Cannot write", fileName, openError);  // made read-only, or no regular file
  }
  std::string temporary = SaveTemporaryTemplate(target);
  TFileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));  // mkostemp creates it 0600
  if (file.Get() < 0) {
    const int error = errno;
    if (exists && (error == EACCES || error == EPERM)) {
      const int inPlaceError = WriteInPlace(target, content);
      if (inPlaceError == 0) {
        return;
      }
      RaiseFileError(u"Cannot write", fileName, inPlaceError);
    }
    RaiseFileError(u"Cannot write", fileName, error);
  }
  // Also tightens a file that an earlier version left readable for others.
  bool done = ::fchmod(file.Get(), OwnerOnlyFile) == 0 && WriteAll(file.Get(), content.data(), content.size()) &&
              ::fsync(file.Get()) == 0;
  int error = errno;
  if (!file.Close() && done) {
    done = false, error = errno;
  }
  if (done && ::rename(temporary.c_str(), target.c_str()) != 0) {
    done = false, error = errno;
  }
  if (!done) {
    ::unlink(temporary.c_str());
    RaiseFileError(u"Cannot write", fileName, error);
  }
}

void AppendToFile(const std::u16string& fileName, const std::string& header, const std::string& content) {
  const std::string path = Utf16ToSystemPath(fileName);
  // Opened for reading too where the file allows it, to see how it ends.
  int error = 0;
  int descriptor = OpenRegularFile(path, O_RDWR | O_APPEND, error);
  if (descriptor < 0 && error == EACCES) {
    descriptor = OpenRegularFile(path, O_WRONLY | O_APPEND, error);
  }
  if (descriptor < 0 && error == ENOENT) {
    descriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, OwnerOnlyFile);
    error = errno;
  }
  TFileDescriptor file(descriptor);
  struct stat status {};
  if (file.Get() < 0) {
    RaiseFileError(u"Cannot write", fileName, error);
  }
  if (::fstat(file.Get(), &status) != 0) {
    RaiseFileError(u"Cannot write", fileName, errno);
  }
  // A line cut short earlier (a crash, or a part that could not be taken back) is ended first,
  // so that this one starts on a line of its own.
  const off_t length = status.st_size;
  const std::string text =
      (length == 0 ? header : (EndsWithLineFeed(file.Get(), length) ? std::string() : std::string("\n"))) + content;
  if (!WriteAll(file.Get(), text.data(), text.size())) {
    error = errno;
    ::ftruncate(file.Get(), length);  // takes back the part that was written
    RaiseFileError(u"Cannot write", fileName, error);
  }
  if (!file.Close()) {
    RaiseFileError(u"Cannot write", fileName, errno);
  }
}

bool CopyFileTo(const std::u16string& source, const std::u16string& destination) {
  int error = 0;
  TFileDescriptor in(OpenRegularFile(Utf16ToSystemPath(source), O_RDONLY, error));
  if (in.Get() < 0) {
    return false;
  }
  const std::string target = Utf16ToSystemPath(destination);
  TFileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnlyFile));
  if (out.Get() < 0) {
    return false;
  }
  char buffer[65536];
  bool copied = true;
  for (;;) {
    const ssize_t count = ::read(in.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      copied = count == 0;
      break;
    }
    if (!WriteAll(out.Get(), buffer, static_cast<std::size_t>(count))) {
      copied = false;
      break;
    }
  }
  copied = out.Close() && copied;
  if (!copied) {
    ::unlink(target.c_str());
  }
  return copied;
}

bool DeleteFile(const std::u16string& fileName) { return ::unlink(Utf16ToSystemPath(fileName).c_str()) == 0; }

bool EmptyFile(const std::u16string& fileName) { return ::truncate(Utf16ToSystemPath(fileName).c_str(), 0) == 0; }

bool IsFileWritable(const std::u16string& fileName) {
  int error = 0;
  return CanOpenForWriting(Utf16ToSystemPath(fileName), error);
}
