// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the system layer that are the same on every system.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

#ifdef _WIN32
#include <windows.h>
#else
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
    why = "write error: " + WriteErrorText(error);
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

std::string WriteErrorText(int errnum) {
#ifdef _WIN32
  // Some C libraries (Wine's) report a failed write as EINVAL: a short write to a full disk with
  // no system error at all, or a closed pipe. The system's error, still that of the write,
  // tells which.
  if (errnum == EINVAL || errnum == 0) {
    switch (GetLastError()) {
      case ERROR_SUCCESS:  // written in part, without an error: no more room
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        errnum = ENOSPC;
        break;
      case ERROR_BROKEN_PIPE:
      case ERROR_NO_DATA:
      case ERROR_PIPE_NOT_CONNECTED:
        errnum = EPIPE;
        break;
      default:
        break;
    }
  }
#endif
  return ErrorText(errnum);
}

}  // namespace zoriven::cli
