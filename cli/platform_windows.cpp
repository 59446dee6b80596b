// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line converter on Windows. The command line arrives as UTF-16 (wmain, linked with
// -municode) and is carried as UTF-8 inside the program. Unpaired surrogates, which Windows file
// names may hold, are carried in the three-byte form of their code point, so every name makes
// the trip back to UTF-16 unchanged.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SystemText.h"
#include "cli.h"
#include "platform.h"
#include "text/unicode_edge.h"

namespace zoriven::cli {
namespace {

// UTF-16 to UTF-8, unpaired surrogates included.
std::string Narrow(const wchar_t* s, size_t n) {
  std::string out(4 * n, '\0');
  char* w = out.data();
  for (size_t i = 0; i < n; ++i) w = PutUtf8(Utf16At(s, n, i), w);
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

// UTF-8 (with surrogates allowed) to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::wstring Widen(const std::string& s) {
  std::wstring out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    char32_t ch;
    int size = DecodeUtf8Sequence(p + i, n - i, ch, Utf8Surrogates::kAllowed);
    if (size <= 0) {
      ch = 0xFFFD;
      size = 1;
    }
    wchar_t units[2];
    out.append(units, PutUtf16(ch, units));
    i += static_cast<size_t>(size);
  }
  return out;
}

// Whether `path` names an existing device or pipe (NUL, CON...), which cannot be replaced.
bool IsDevice(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// What is known of an existing destination file, through reparse points (symbolic links,
// junctions) to the file they finally name.
struct Destination {
  bool exists = false;
  std::wstring path;  // the final path, or the name as given when there is no such file
  DWORD attributes = 0;
  DWORD links = 1;
};

Destination Examine(const std::wstring& name) {
  Destination d;
  d.path = name;
  const HANDLE h =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return d;
  d.exists = true;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    d.attributes = info.dwFileAttributes;
    d.links = info.nNumberOfLinks;
  }
  std::wstring final(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) break;
    if (n < final.size()) {
      final.resize(n);
      d.path = final;
      break;
    }
    final.assign(n + 1, L'\0');
  }
  CloseHandle(h);
  return d;
}

// The temporary file that Ctrl+C, Ctrl+Break or closing the console must remove. The handler
// runs on a thread of its own; the lock keeps it from racing the file being put in place.
CRITICAL_SECTION gTempLock;
wchar_t* gTempToRemove = nullptr;

BOOL WINAPI RemoveTempOnInterrupt(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
      event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The file is open with FILE_SHARE_DELETE: it is deleted as the process ends. The lock is
    // kept, so the program can no longer move the file into place before it ends.
    EnterCriticalSection(&gTempLock);
    if (gTempToRemove != nullptr) DeleteFileW(gTempToRemove);
    // Ended here with Windows' status for an interrupt, whatever was written so far: the default
    // handler of some systems (Wine) would end it with 0, as if the run had succeeded. No exit
    // code runs that could wait for a lock the interrupted thread holds.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;
}

void SetTempToRemove(const std::wstring& path) {
  EnterCriticalSection(&gTempLock);
  delete[] gTempToRemove;
  gTempToRemove = nullptr;
  if (!path.empty()) {
    gTempToRemove = new wchar_t[path.size() + 1];
    std::memcpy(gTempToRemove, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  }
  LeaveCriticalSection(&gTempLock);
}

// Reserves the space of `newSize` bytes for the file `to` before it changes, so that a full disk
// fails first and leaves the file as it was. A system that cannot set the allocation (Wine)
// gets the part past the file's end written with zeros instead, and cut off again on failure;
// the part within it already has its space.
bool Reserve(HANDLE to, LONGLONG newSize) {
  LARGE_INTEGER oldSize;
  if (!GetFileSizeEx(to, &oldSize)) return false;
  if (newSize <= oldSize.QuadPart) return true;
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart = newSize;
  if (SetFileInformationByHandle(to, FileAllocationInfo, &allocation, sizeof(allocation))) {
    return true;
  }
  const DWORD refused = GetLastError();
  if (refused == ERROR_DISK_FULL || refused == ERROR_HANDLE_DISK_FULL) return false;
  std::vector<char> zeros(size_t{1} << 16);
  bool ok = SetFilePointerEx(to, oldSize, nullptr, FILE_BEGIN) != 0;
  for (LONGLONG left = newSize - oldSize.QuadPart; ok && left > 0;) {
    const DWORD n = static_cast<DWORD>(std::min<LONGLONG>(left, zeros.size()));
    DWORD written = 0;
    const bool wrote = WriteFile(to, zeros.data(), n, &written, nullptr) != 0;
    ok = wrote && written == n;
    if (wrote && !ok) SetLastError(ERROR_DISK_FULL);  // a short write is a full disk
    left -= written;
  }
  if (!ok) {
    const DWORD error = GetLastError();
    SetFilePointerEx(to, oldSize, nullptr, FILE_BEGIN);
    SetEndOfFile(to);
    SetLastError(error);
  }
  return ok;
}

// Copies the finished temporary file over `target` in place, so that every name of a file with
// hard links sees the output; `changed` tells whether the file was changed if the copy fails.
// The file is locked for the copy, so two runs into it leave one whole output, not a mix of both;
// the space is reserved first, so a full disk fails before the file changes.
bool CopyInto(const std::wstring& temp, const std::wstring& target, bool& changed) {
  changed = false;
  const HANDLE from = CreateFileW(temp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE to = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  bool ok = from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE;
  OVERLAPPED whole{};
  const bool locked =
      ok && LockFileEx(to, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  LARGE_INTEGER size{};
  ok = ok && GetFileSizeEx(from, &size) && Reserve(to, size.QuadPart);
  LARGE_INTEGER start{};
  ok = ok && SetFilePointerEx(to, start, nullptr, FILE_BEGIN);
  std::vector<char> buffer(size_t{1} << 16);
  while (ok) {
    DWORD n = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      changed = true;
      DWORD written = 0;
      const bool wrote = WriteFile(to, buffer.data(), n, &written, nullptr) != 0;
      ok = wrote && written == n;
      if (wrote && !ok) SetLastError(ERROR_DISK_FULL);  // a short write is a full disk
    }
  }
  changed = changed || ok;
  ok = ok && SetEndOfFile(to) && FlushFileBuffers(to);
  const DWORD error = GetLastError();
  if (locked) UnlockFileEx(to, 0, MAXDWORD, MAXDWORD, &whole);
  if (to != INVALID_HANDLE_VALUE) CloseHandle(to);
  if (from != INVALID_HANDLE_VALUE) CloseHandle(from);
  SetLastError(error);
  return ok;
}

// Moves the finished temporary file to `target`, replacing the file there, whose attributes are
// `attributes`.
bool Replace(const std::wstring& temp, const std::wstring& target, DWORD attributes) {
  // ReplaceFileW keeps what belongs to the old file (attributes such as hidden, security,
  // creation time, streams); the attributes are also put on the new file first, for a system
  // that does not merge them.
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(temp.c_str(),
                       attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      return true;
    }
  }
  return MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Puts the finished temporary file in place of `target` (links followed).
bool PutInPlace(const std::wstring& temp, const std::wstring& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return Replace(temp, target, attributes);
  // No file there: a new one, moved in without replacing anything. A link to a file not yet
  // there has no attributes either, and Wine's move would replace it: the name is first taken
  // for a moment by a file that goes as it is closed, which a link refuses.
  const HANDLE probe =
      CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
  // The name is taken after all: by a link to a file not yet there (which no attributes can be
  // read of), or by a file made meanwhile. Opening it creates the file the link names, as a
  // shell's ">" does; that file gets the output, and the link stays.
  const HANDLE h = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  CloseHandle(h);
  const Destination named = Examine(target);
  if (named.exists && Replace(temp, named.path, named.attributes)) return true;
  const DWORD failure = GetLastError();
  if (created) DeleteFileW(named.path.c_str());
  SetLastError(failure);
  return false;
}

}  // namespace

void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // An interrupt ends the program with Windows' status for it, whether it writes to a file or to
  // standard output.
  InitializeCriticalSection(&gTempLock);
  SetConsoleCtrlHandler(RemoveTempOnInterrupt, TRUE);
}

FILE* OpenForReading(const std::string& path, std::string& why) {
  FILE* f = _wfopen(Widen(path).c_str(), L"rb");
  if (f == nullptr) why = ErrorText(errno);
  return f;
}

long ReadSome(FILE* in, char* buffer, size_t capacity) {
  return _read(_fileno(in), buffer, static_cast<unsigned>(capacity));
}

bool ReadyToRead(FILE* in, int /*waitMs*/) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
  if (h == INVALID_HANDLE_VALUE) return false;
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
      return true;
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      return PeekNamedPipe(h, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0;
    }
    default:
      return false;  // a console: its input would wait for the user
  }
}

bool BeginOutput(const std::string& target, PendingOutput& out, std::string& why) {
  out = PendingOutput{};
  const std::wstring wtarget = Widen(target);
  if (IsDevice(wtarget)) {
    out.file = _wfopen(wtarget.c_str(), L"wb");
    if (out.file == nullptr) why = ErrorText(errno);
    return out.file != nullptr;
  }
  const Destination dest = Examine(wtarget);
  if (dest.exists && (dest.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = "it is a directory";
    return false;
  }
  if (dest.exists && (dest.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Windows' mark that a file must not be changed: refused, as copy and editors do.
    why = "the file is read-only";
    return false;
  }
  out.target = Narrow(dest.path.data(), dest.path.size());
  out.inPlace = dest.exists && dest.links > 1;

  // The temporary file goes in the destination's directory, so the move stays on one volume.
  const size_t sep = out.target.find_last_of("\\/:");
  const std::string dir = sep == std::string::npos ? std::string() : out.target.substr(0, sep + 1);
  const std::string stem = dir + ".zoriven-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(attempt) + ".tmp";
    const std::wstring wname = Widen(name);
    // Shared for deletion, so that an interrupt can delete it while it is open.
    const HANDLE h = CreateFileW(wname.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      why = toolkit::SystemErrorText(error);
      return false;
    }
    out.tempPath = name;
    SetTempToRemove(wname);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    out.file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (out.file == nullptr) {
      why = ErrorText(errno);
      if (fd >= 0) {
        _close(fd);
      } else {
        CloseHandle(h);
      }
      AbandonOutput(out);
      return false;
    }
    return true;
  }
  why = "cannot find a free temporary file name";
  return false;
}

bool CommitOutput(PendingOutput& out, std::string& why) {
  if (!FlushAndClose(out, why)) return false;
  if (out.tempPath.empty()) return true;
  bool ok = true;

  const std::wstring temp = Widen(out.tempPath);
  const std::wstring target = Widen(out.target);
  EnterCriticalSection(&gTempLock);  // an interrupt waits until the file is in place or gone
  if (out.inPlace) {
    bool changed = false;
    ok = CopyInto(temp, target, changed);
    if (!ok) {
      // A full disk reads as it does for every other write.
      const DWORD error = GetLastError();
      why = "write error: " + (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                                   ? ErrorText(ENOSPC)
                                   : toolkit::SystemErrorText(error));
      if (changed) {
        // The file is damaged: keep the whole output and say where it is.
        why += "; the whole output is in " + out.tempPath;
        out.tempPath.clear();
      }
    }
  } else if (PutInPlace(temp, target)) {
    out.tempPath.clear();
  } else {
    ok = false;
    why = "cannot replace: " + toolkit::SystemErrorText(GetLastError());
  }
  LeaveCriticalSection(&gTempLock);
  AbandonOutput(out);
  return ok;
}

void AbandonOutput(PendingOutput& out) {
  if (out.file != nullptr) std::fclose(out.file);
  out.file = nullptr;
  if (!out.tempPath.empty()) DeleteFileW(Widen(out.tempPath).c_str());
  out.tempPath.clear();
  SetTempToRemove(std::wstring());
}

bool SyncToDisk(FILE* file) { return _commit(_fileno(file)) == 0; }

void WriteDiagnostic(const std::string& message) {
  // A console shows UTF-16 text whatever its code page; a file or pipe gets the UTF-8 bytes.
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    std::wstring wide;
    for (wchar_t c : Widen(message)) {
      if (c == L'\n') wide += L'\r';
      wide += c;
    }
    DWORD written;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zoriven::cli

extern "C" int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(zoriven::cli::Narrow(argv[i], wcslen(argv[i])));
  return zoriven::cli::Main(args);
}
