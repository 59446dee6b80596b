// The command-line converter on POSIX systems: file names are bytes, taken as they are.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The temporary file that an interrupt must remove, as a C string the signal handler can read.
// It is set before the file's data starts and cleared (with the signals blocked) once the file
// has been moved into place or removed.
char* volatile gTempToRemove = nullptr;

void RemoveTempAndDie(int sig) {
  // Only async-signal-safe calls: unlink, then the signal's default action (which ends the
  // process with the usual status for it, 128 + sig in a shell).
  char* const temp = gTempToRemove;
  if (temp != nullptr) unlink(temp);
  signal(sig, SIG_DFL);
  raise(sig);  // pending while the handler runs; unblocked next, it ends the process
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + sig);  // not reached
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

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

void SetTempToRemove(const std::string& path) {
  InterruptsBlocked blocked;
  char* const old = gTempToRemove;
  gTempToRemove = path.empty() ? nullptr : strdup(path.c_str());
  std::free(old);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// The name that `path` finally stands for, following symbolic links (also one that points to a
// file not yet there, which is then created, as a shell's redirection does).
std::string FollowLinks(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved != nullptr) {
    std::string result = resolved;
    std::free(resolved);
    return result;
  }
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    if (!FollowOneLink(current)) break;
  }
  return current;
}

// The descriptor that `path` names, through links: /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N; -1 for any other name.
int NamedDescriptor(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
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

// Flushes a directory's entries (a rename in it) to disk.
bool SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a directory (EINVAL): there is nothing more to do there.
  const bool ok = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return ok;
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

// Copies the finished temporary file over `target` in place, so that every name of the file sees
// the output. The space is reserved first, so a full disk fails before the file changes;
// `changed` tells whether the file was changed when the copy fails.
bool CopyInto(const std::string& temp, const std::string& target, bool& changed, std::string& why) {
  changed = false;
  const int from = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  const int to = from < 0 ? -1 : open(target.c_str(), O_WRONLY | O_CLOEXEC);
  struct stat st;
  bool ok = from >= 0 && to >= 0 && fstat(from, &st) == 0;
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
  if (to >= 0 && close(to) != 0 && ok) ok = false;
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
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, pipe or terminal (/dev/null, /dev/stdout, /proc/self/fd/1...), also through
    // links, cannot be replaced by renaming; it is written directly.
    out.file = std::fopen(target.c_str(), "wb");
    if (out.file == nullptr) why = ErrorText(errno);
    return out.file != nullptr;
  }
  out.target = FollowLinks(target);
  // A file with more names is written in place at the end so that every name sees the output.
  out.inPlace = exists && st.st_nlink > 1;

  // The temporary file goes in the destination's directory, so the rename stays on one file
  // system and replaces the destination in one step.
  std::string name = DirectoryOf(out.target) + "/.zoriven-XXXXXX";
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  CatchInterrupts();
  int tempFd;
  {
    InterruptsBlocked blocked;  // the name is registered before an interrupt can see the file
    tempFd = mkostemp(path.data(), O_CLOEXEC);
    if (tempFd < 0) {
      why = ErrorText(errno);
      return false;
    }
    out.tempPath = path.data();
    SetTempToRemove(out.tempPath);
  }
  if (exists) {
    // The old file's owner and group where the caller may give them (root, or a group the
    // caller is in), and its permissions; without its owner, not its set-ID bits.
    mode_t mode = st.st_mode & 07777;
    if (fchown(tempFd, st.st_uid, st.st_gid) != 0) {
      if (fchown(tempFd, static_cast<uid_t>(-1), st.st_gid) != 0) mode &= ~S_ISGID;
      mode &= ~S_ISUID;
    }
    fchmod(tempFd, mode);
  } else {
    // mkstemp creates the file private (0600); give it what any new file gets.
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
  if (out.inPlace) {
    bool changed = false;
    ok = CopyInto(out.tempPath, out.target, changed, why);
    if (!ok && changed) {
      // The file is damaged: keep the whole output and say where it is.
      why += "; the whole output is in " + out.tempPath;
      out.tempPath.clear();
    }
  } else if (std::rename(out.tempPath.c_str(), out.target.c_str()) != 0) {
    why = "cannot replace: " + ErrorText(errno);
    ok = false;
  } else {
    out.tempPath.clear();
    if (!SyncDirectory(DirectoryOf(out.target))) {
      why = "cannot flush the directory: " + ErrorText(errno);
      ok = false;
    }
  }
  AbandonOutput(out);
  return ok;
}

void AbandonOutput(PendingOutput& out) {
  if (out.file != nullptr) std::fclose(out.file);
  out.file = nullptr;
  if (!out.tempPath.empty()) unlink(out.tempPath.c_str());
  out.tempPath.clear();
  SetTempToRemove(std::string());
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
