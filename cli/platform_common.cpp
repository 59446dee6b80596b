// The parts of the system layer that are the same on every system.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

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
  return errnum == 0 ? std::string("unknown error") : std::string(std::strerror(errnum));
}

}  // namespace zoriven::cli
