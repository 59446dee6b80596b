// SPDX-License-Identifier: GPL-3.0-or-later
// What the command-line converter needs of the operating system. File names are UTF-8 here; the
// Windows implementation turns them into UTF-16 (and back for its command line), so any name
// the system allows can be used. Each system has its own implementation file:
// platform_posix.cpp and platform_windows.cpp, which also hold the system's entry point (main,
// wmain) that calls Main (cli.h); what they share is in platform_common.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zoriven::cli {

// Puts the standard streams in binary mode (Windows), and makes sure descriptors 0 to 2 are
// open (POSIX), so that no file opened later takes the place of a closed standard stream.
void PrepareStandardStreams();

// Opens a file for reading in binary mode; nullptr and the reason in `why` on failure.
FILE* OpenForReading(const std::string& path, std::string& why);

// Reads what `in` has ready, up to `capacity` bytes, without waiting to fill the buffer (so a
// pipe's data is converted as it comes); 0 at the end, -1 with errno set on a read error.
long ReadSome(FILE* in, char* buffer, size_t capacity);

// Whether a read of `in` would return at once (data or the end are there: a file, or a pipe
// with data waiting), waiting up to `waitMs` milliseconds for that where the system can (POSIX);
// false when it would wait, or where the system cannot tell.
bool ReadyToRead(FILE* in, int waitMs);

// An output file being written (-o). The data goes to a new temporary file next to the file
// the name finally stands for (links followed), which takes that file's place only once
// everything has been written and flushed to disk; until then the destination is untouched, and
// an interrupt (Ctrl+C, SIGTERM, SIGHUP) or a failure removes the temporary file. A destination
// that is not a regular file (a device, a pipe) is written directly.
struct PendingOutput {
  FILE* file = nullptr;
  std::string tempPath;  // empty when writing directly
  std::string target;    // the file that gets the output, links followed
  bool inPlace = false;  // the file has more names: copy the output into it at the end
  int directory = -1;    // POSIX: the target's directory, held open from start to end
  std::string warning;   // set on success when something could not be done that is no failure
};

// Starts writing `target`: creates the temporary file with the destination's permissions (and,
// where the system allows, its owner), or those a new file gets; or opens a device directly.
bool BeginOutput(const std::string& target, PendingOutput& out, std::string& why);

// Flushes the data to disk, closes the file and puts it in place.
bool CommitOutput(PendingOutput& out, std::string& why);

// Closes the file and removes the temporary file, leaving the destination as it was.
void AbandonOutput(PendingOutput& out);

// The text of a C library error number.
std::string ErrorText(int errnum);

// The text of the error number of a failed write, right after it: on Windows the system's error
// tells a full disk or a closed pipe where the C library gives EINVAL.
std::string WriteErrorText(int errnum);

// Shared by the two implementations (platform_common.cpp).

// The first half of CommitOutput: flushes the output, puts a temporary file's data on the disk
// (SyncToDisk) and closes the file. On failure: "write error: ..." in `why`, the temporary file
// removed (AbandonOutput), false.
bool FlushAndClose(PendingOutput& out, std::string& why);

// Writes a file's data through to the disk (fsync, _commit); false with errno set on failure.
bool SyncToDisk(FILE* file);

// Writes a message to standard error (on a Windows console as Unicode).
void WriteDiagnostic(const std::string& message);

}  // namespace zoriven::cli
