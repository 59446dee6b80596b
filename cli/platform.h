// What the command-line converter needs of the operating system. File names are UTF-8 here; the
// Windows implementation turns them into UTF-16 (and back for its command line), so any name
// the system allows can be used. Each system has its own implementation file:
// platform_posix.cpp and platform_windows.cpp, which also hold the system's entry point (main,
// wmain) that calls Main (cli.h).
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

// An output file being written. When `tempPath` is set the data goes to that new file next to
// the destination, which replaces the destination only once everything has been written.
struct PendingOutput {
  FILE* file = nullptr;
  std::string tempPath;
};

// Starts writing `target`: creates a temporary file in its directory with the permissions a
// new file normally gets, or opens `target` itself if it is not a regular file (a device).
bool BeginOutput(const std::string& target, PendingOutput& out, std::string& why);

// Flushes the data to disk, closes the file and moves it into place.
bool CommitOutput(PendingOutput& out, const std::string& target, std::string& why);

// Closes the file and removes the temporary file, leaving the destination as it was.
void AbandonOutput(PendingOutput& out);

// The text of a C library error number.
std::string ErrorText(int errnum);

// Writes a message to standard error (on a Windows console as Unicode).
void WriteDiagnostic(const std::string& message);

}  // namespace zoriven::cli
