// The command-line converter on POSIX systems: file names are bytes, taken as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool BeginOutput(const std::string& target, PendingOutput& out, std::string& why) {
  out = PendingOutput{};
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or pipe (/dev/null, /dev/stdout...) cannot be replaced by renaming; write to it.
    out.file = std::fopen(target.c_str(), "wb");
    if (out.file == nullptr) why = ErrorText(errno);
    return out.file != nullptr;
  }

  // The temporary file goes in the destination's directory, so the rename stays on one file
  // system and replaces the destination in one step.
  const size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  name += ".zoriven-XXXXXX";
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    why = ErrorText(errno);
    return false;
  }
  // mkstemp creates the file private (0600); give it what any new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  out.tempPath = path.data();
  out.file = fdopen(fd, "wb");
  if (out.file == nullptr) {
    why = ErrorText(errno);
    close(fd);
    unlink(out.tempPath.c_str());
    out.tempPath.clear();
    return false;
  }
  return true;
}

bool CommitOutput(PendingOutput& out, const std::string& target, std::string& why) {
  errno = 0;
  bool ok = std::fflush(out.file) == 0 && !std::ferror(out.file);
  if (ok && !out.tempPath.empty()) ok = fsync(fileno(out.file)) == 0;
  int error = errno;
  if (std::fclose(out.file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  out.file = nullptr;
  if (ok && !out.tempPath.empty() && std::rename(out.tempPath.c_str(), target.c_str()) != 0) {
    why = "cannot replace: " + ErrorText(errno);
    unlink(out.tempPath.c_str());
    out.tempPath.clear();
    return false;
  }
  if (!ok) {
    why = "write error: " + ErrorText(error);
    if (!out.tempPath.empty()) unlink(out.tempPath.c_str());
  }
  out.tempPath.clear();
  return ok;
}

void AbandonOutput(PendingOutput& out) {
  if (out.file != nullptr) std::fclose(out.file);
  out.file = nullptr;
  if (!out.tempPath.empty()) unlink(out.tempPath.c_str());
  out.tempPath.clear();
}

std::string ErrorText(int errnum) {
  return errnum == 0 ? std::string("unknown error") : std::string(std::strerror(errnum));
}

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
