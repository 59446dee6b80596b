// The parts of the system layer that are the same on every system.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace zoriven::cli {

bool FlushAndClose(PendingOutput& out, std::string& why) {
  errno = 0;
  bool ok = std::fflush(out.file) == 0 && !std::ferror(out.file);
  // The data reaches the disk before the file takes the destination's place (one sync per
  // output), so a power cut leaves the old file or the new one, never an empty one.
  if (ok && !out.tempPath.empty() && !out.inPlace) ok = SyncToDisk(out.file);
  int error = errno;
  if (std::fclose(out.file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  out.file = nullptr;
  if (!ok) {
    why = "write error: " + ErrorText(error);
    AbandonOutput(out);
  }
  return ok;
}

std::string ErrorText(int errnum) {
  if (errnum == 0) return "unknown error";
  std::string text = std::strerror(errnum);
#ifndef _WIN32
  // A write past the file-size limit (ulimit -f) fails with EFBIG: name the limit.
  struct rlimit limit;
  if (errnum == EFBIG && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    text += " (the file-size limit, ulimit -f, is " + std::to_string(limit.rlim_cur) + " bytes)";
  }
#endif
  return text;
}

}  // namespace zoriven::cli
