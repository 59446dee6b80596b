// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line converter on POSIX systems: file names are bytes, taken as they are.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "platform.h"

namespace zoriven::cli {

void PrepareStandardStreams() {
  // A closed descriptor 0, 1 or 2 gets /dev/null opened in the wrong direction: the next file
  // opened cannot land there, and reading or writing that stream still fails as it should.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
}

FILE* OpenForReading(const std::string& path, std::string& why) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) why = ErrorText(errno);
  return f;
}

long ReadSome(FILE* in, char* buffer, size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fileno(in), buffer, capacity);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool ReadyToRead(FILE* in, int waitMs) {
  pollfd p{};
  p.fd = fileno(in);
  p.events = POLLIN;
  return ::poll(&p, 1, waitMs) == 1 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

namespace {

// The temporary file that an interrupt must remove: its name in the directory held open as
// gTempDirectory, as a C string the signal handler can read. Both are set before the file's data
// starts and cleared (with the signals blocked) once the file has been moved into place or
// removed. The name is relative to the descriptor, so a directory moved meanwhile changes nothing.
char* volatile gTempToRemove = nullptr;
volatile int gTempDirectory = -1;

void RemoveTempAndDie(int sig) {
  // Only async-signal-safe calls: unlinkat, then the signal's default action (which ends the
  // process with the usual status for it, 128 + sig in a shell).
  char* const temp = gTempToRemove;
  if (temp != nullptr) unlinkat(gTempDirectory, temp, 0);
  signal(sig, SIG_DFL);
  raise(sig);  // pending while the handler runs; unblocked next, it ends the process
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + sig);  // not reached
}

// The signals whose default action ends the program, and that someone sends on purpose.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};

void CatchInterrupts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kInterrupts) {
    struct sigaction old;
    // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = RemoveTempAndDie;
    sigemptyset(&sa.sa_mask);
    for (int other : kInterrupts) sigaddset(&sa.sa_mask, other);
    sigaction(sig, &sa, nullptr);
  }
  // Past the file-size limit (ulimit -f) a write then fails with EFBIG, which is reported and
  // cleaned up like any write error, instead of the signal ending the program mid-file.
  signal(SIGXFSZ, SIG_IGN);
}

// Blocks the interrupts for its lifetime: what it guards completes, and a signal that arrived
// meanwhile is acted on afterwards.
class InterruptsBlocked {
 public:
  InterruptsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kInterrupts) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~InterruptsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t old_;
};

void SetTempToRemove(int directory, const std::string& name) {
  InterruptsBlocked blocked;
  char* const old = gTempToRemove;
  gTempToRemove = name.empty() ? nullptr : strdup(name.c_str());
  gTempDirectory = directory;
  std::free(old);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// If `path` is a symbolic link, replaces it with the name the link holds; false otherwise.
bool FollowOneLink(std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
  const ssize_t n = readlink(path.c_str(), link.data(), link.size());
  if (n <= 0 || static_cast<size_t>(n) >= link.size()) return false;
  const std::string next(link.data(), static_cast<size_t>(n));
  path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  return true;
}

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one name

// The name that `path` finally stands for, following symbolic links (also one that points to a
// file not yet there, which is then created, as a shell's redirection does). False with errno
// set when the links do not end (ELOOP).
bool FollowLinks(const std::string& path, std::string& result) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved != nullptr) {
    result = resolved;
    std::free(resolved);
    return true;
  }
  result = path;
  for (int depth = 0; depth < kMaxLinks; ++depth) {
    if (!FollowOneLink(result)) return true;
  }
  errno = ELOOP;
  return false;
}

// The descriptor that `path` names, through links: /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N; -1 for any other name.
int NamedDescriptor(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinks; ++depth) {
    if (current == "/dev/stdin") return 0;
    if (current == "/dev/stdout") return 1;
    if (current == "/dev/stderr") return 2;
    for (const char* dir : {"/dev/fd/", "/proc/self/fd/"}) {
      const size_t n = std::strlen(dir);
      if (current.compare(0, n, dir) == 0 && current.size() > n && current.size() < n + 9 &&
          current.find_first_not_of("0123456789", n) == std::string::npos) {
        return std::atoi(current.c_str() + n);
      }
    }
    if (!FollowOneLink(current)) break;
  }
  return -1;
}

// Opens a directory to create, rename and remove files in it by descriptor and to flush it to
// disk. One the caller may write and enter but not list (mode 0300) cannot be opened for reading;
// it is then opened only as a place (O_PATH), which serves every step but the flush.
// `readable` tells which.
int OpenDirectory(const std::string& dir, bool& readable) {
  readable = true;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
#endif
  return fd;
}

// Creates a new file with a free name ".zoriven-XXXXXX" in `directory`, private (0600), as
// mkostemp does but relative to a descriptor; -1 with errno set on failure.
int CreateTemporary(int directory, std::string& name) {
  static unsigned long counter = 0;
  constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                            static_cast<unsigned long long>(getpid()) << 20 ^ ++counter;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = ".zoriven-";
    unsigned long long bits = seed;
    for (int i = 0; i < 6; ++i, bits /= 62) name += kLetters[bits % 62];
    // Registered before an interrupt can see the file.
    InterruptsBlocked blocked;
    const int fd = openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      SetTempToRemove(directory, name);
      return fd;
    }
    if (errno != EEXIST) return -1;
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
  }
  errno = EEXIST;
  return -1;
}

#ifdef __linux__
// Whether the extended attribute `name` goes with the file's text to the file that replaces it:
// its access control list, and the user and security attributes (SELinux labels...), as `cp -a`
// keeps them. File capabilities (security.capability) are not: the kernel drops them whenever
// the file is written, so new text must not inherit them.
bool KeepsAttribute(const char* name) {
  return std::strcmp(name, "system.posix_acl_access") == 0 || std::strncmp(name, "user.", 5) == 0 ||
         std::strncmp(name, "trusted.", 8) == 0 ||
         (std::strncmp(name, "security.", 9) == 0 && std::strcmp(name, "security.capability") != 0);
}
#endif

// Gives the new file `to` the access control list and extended attributes of the file `from` it
// replaces. A file system that refuses one fails the output before anything changes, rather
// than silently widen who may read the file. One system call for a file without any.
bool CopyExtendedAttributes(const std::string& from, int to, std::string& why) {
#ifdef __linux__
  std::vector<char> names(1024);
  ssize_t size = llistxattr(from.c_str(), names.data(), names.size());
  while (size < 0 && errno == ERANGE) {
    size = llistxattr(from.c_str(), nullptr, 0);
    if (size < 0) break;
    names.resize(static_cast<size_t>(size) + 1);
    size = llistxattr(from.c_str(), names.data(), names.size());
  }
  if (size <= 0) return true;  // none, or none that this file system keeps
  std::vector<char> value(256);
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    if (!KeepsAttribute(name)) continue;
    ssize_t n = lgetxattr(from.c_str(), name, value.data(), value.size());
    while (n < 0 && errno == ERANGE) {
      n = lgetxattr(from.c_str(), name, nullptr, 0);
      if (n < 0) break;
      value.resize(static_cast<size_t>(n) + 1);
      n = lgetxattr(from.c_str(), name, value.data(), value.size());
    }
    if (n < 0 && errno == ENODATA) continue;  // removed meanwhile
    if (n < 0 || fsetxattr(to, name, value.data(), static_cast<size_t>(n), 0) != 0) {
      why = std::string("cannot keep the file's ") +
            (std::strcmp(name, "system.posix_acl_access") == 0 ? "access control list"
                                                               : "attribute " + std::string(name)) +
            ": " + ErrorText(errno);
      return false;
    }
  }
#else
  (void)from;
  (void)to;
  (void)why;
#endif
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the finished temporary file over `target` in place (both by name in `directory`), so
// that every name of the file sees the output. The file is locked for the copy, so two runs into
// it leave one whole output, not a mix of both. The space is reserved first, so a full disk
// fails before the file changes; `changed` tells whether the file was changed when the copy
// fails.
bool CopyInto(int directory, const std::string& temp, const std::string& target, bool& changed,
              std::string& why) {
  changed = false;
  const int from = openat(directory, temp.c_str(), O_RDONLY | O_CLOEXEC);
  const int to = from < 0 ? -1 : openat(directory, target.c_str(), O_WRONLY | O_CLOEXEC);
  struct stat st;
  bool ok = from >= 0 && to >= 0 && fstat(from, &st) == 0;
  if (ok) {
    // A file system without locks (some network ones) gets the copy unlocked.
    int locked;
    while ((locked = flock(to, LOCK_EX)) != 0 && errno == EINTR) {
    }
    ok = locked == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
  }
  if (ok && st.st_size > 0) {
    const int reserved = posix_fallocate(to, 0, st.st_size);
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
      errno = reserved;
      ok = false;
    }
  }
  std::vector<char> buffer(size_t{1} << 16);
  while (ok) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    changed = true;
    ok = WriteAll(to, buffer.data(), static_cast<size_t>(n));
  }
  if (ok && st.st_size == 0) changed = true;
  ok = ok && ftruncate(to, st.st_size) == 0 && fsync(to) == 0;
  const int error = errno;
  if (to >= 0 && close(to) != 0 && ok) ok = false;  // and unlocked
  if (from >= 0) close(from);
  if (!ok) why = "write error: " + ErrorText(error);
  return ok;
}

}  // namespace

bool BeginOutput(const std::string& target, PendingOutput& out, std::string& why) {
  out = PendingOutput{};
  const int fd = NamedDescriptor(target);
  if (fd >= 0 && fcntl(fd, F_GETFD) != -1) {
    // One of the program's own open descriptors (-o /dev/stdout): written as it is, like
    // standard output, whatever it leads to. Replacing or truncating the file behind it would
    // undo the redirection it was opened with (">>" appends, and the shell holds it open).
    const int copy = dup(fd);
    out.file = copy < 0 ? nullptr : fdopen(copy, "wb");
    if (out.file == nullptr) {
      why = ErrorText(errno);
      if (copy >= 0) close(copy);
    }
    return out.file != nullptr;
  }
  struct stat st;
  errno = 0;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    // A loop of links (ELOOP), a name under a file (ENOTDIR)...: nothing to write to, as for a
    // shell's ">", and nothing changes.
    why = ErrorText(errno);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, pipe or terminal (/dev/null, /dev/stdout, /proc/self/fd/1...), also through
    // links, cannot be replaced by renaming; it is written directly.
    out.file = std::fopen(target.c_str(), "wb");
    if (out.file == nullptr) why = ErrorText(errno);
    return out.file != nullptr;
  }
  if (!FollowLinks(target, out.target)) {
    why = ErrorText(errno);
    return false;
  }
  // A file with more names is written in place at the end so that every name sees the output.
  out.inPlace = exists && st.st_nlink > 1;

  // The temporary file goes in the destination's directory, so the rename stays on one file
  // system and replaces the destination in one step. The directory is held open, and the files
  // in it named relative to it, so that moving it meanwhile changes nothing.
  const std::string dir = DirectoryOf(out.target);
  bool readable = true;
  out.directory = OpenDirectory(dir, readable);
  if (out.directory < 0) {
    why = ErrorText(errno);
    return false;
  }
  if (!readable) {
    out.warning =
        "the directory cannot be opened to flush the new name to disk: " + ErrorText(EACCES);
  }
  CatchInterrupts();
  std::string name;
  const int tempFd = CreateTemporary(out.directory, name);
  if (tempFd < 0) {
    why = ErrorText(errno);
    AbandonOutput(out);
    return false;
  }
  out.tempPath = dir + "/" + name;
  // The temporary file of a file with more names stays private (0600): the output is read back
  // from it into the file, whatever that file's own mode (even write-only).
  if (exists && !out.inPlace) {
    // The old file's owner and group where the caller may give them (root, or a group the
    // caller is in), and its permissions; without its owner, not its set-ID bits.
    mode_t mode = st.st_mode & 07777;
    if (fchown(tempFd, st.st_uid, st.st_gid) != 0) {
      if (fchown(tempFd, static_cast<uid_t>(-1), st.st_gid) != 0) mode &= ~S_ISGID;
      mode &= ~S_ISUID;
    }
    fchmod(tempFd, mode);
    if (!CopyExtendedAttributes(out.target, tempFd, why)) {
      close(tempFd);
      AbandonOutput(out);
      return false;
    }
  } else if (!exists) {
    // A new file gets what any new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(tempFd, 0666 & ~mask);
  }
  out.file = fdopen(tempFd, "wb");
  if (out.file == nullptr) {
    why = ErrorText(errno);
    close(tempFd);
    AbandonOutput(out);
    return false;
  }
  return true;
}

bool CommitOutput(PendingOutput& out, std::string& why) {
  if (!FlushAndClose(out, why)) return false;
  if (out.tempPath.empty()) return true;
  bool ok = true;

  InterruptsBlocked blocked;  // the file is put in place whole, or not at all
  const std::string temp = BaseName(out.tempPath);
  const std::string target = BaseName(out.target);
  if (out.inPlace) {
    bool changed = false;
    ok = CopyInto(out.directory, temp, target, changed, why);
    if (!ok && changed) {
      // The file is damaged: keep the whole output and say where it is.
      why += "; the whole output is in " + out.tempPath;
      out.tempPath.clear();
    }
  } else if (renameat(out.directory, temp.c_str(), out.directory, target.c_str()) != 0) {
    why = "cannot replace: " + ErrorText(errno);
    ok = false;
  } else {
    // The output is in place from here on: only the flush of the new name can still fail. A
    // directory opened without read access (see OpenDirectory) cannot be flushed; the warning
    // says so. Some file systems cannot sync a directory (EINVAL): there is nothing to do there.
    out.tempPath.clear();
    if (out.warning.empty() && fsync(out.directory) != 0 && errno != EINVAL) {
      why = "the output is in place, but the directory cannot be flushed to disk: " +
            ErrorText(errno);
      ok = false;
    }
  }
  if (out.inPlace || !ok) out.warning.clear();
  AbandonOutput(out);
  return ok;
}

void AbandonOutput(PendingOutput& out) {
  if (out.file != nullptr) std::fclose(out.file);
  out.file = nullptr;
  if (!out.tempPath.empty()) unlinkat(out.directory, BaseName(out.tempPath).c_str(), 0);
  out.tempPath.clear();
  SetTempToRemove(-1, std::string());
  if (out.directory >= 0) close(out.directory);
  out.directory = -1;
}

bool SyncToDisk(FILE* file) { return fsync(fileno(file)) == 0; }

void WriteDiagnostic(const std::string& message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zoriven::cli

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return zoriven::cli::Main(args);
}
