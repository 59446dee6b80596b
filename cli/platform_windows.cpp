// The command-line converter on Windows. The command line arrives as UTF-16 (wmain, linked with
// -municode) and is carried as UTF-8 inside the program. Unpaired surrogates, which Windows file
// names may hold, are carried in the three-byte form of their code point, so every name makes
// the trip back to UTF-16 unchanged.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "platform.h"

namespace zoriven::cli {
namespace {

void PutUtf8(char32_t ch, std::string& out) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string Narrow(const wchar_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char32_t ch = static_cast<char16_t>(s[i]);
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < n) {
      const char32_t low = static_cast<char16_t>(s[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    PutUtf8(ch, out);
  }
  return out;
}

// UTF-8 (with surrogates allowed) to UTF-16; a byte that starts no sequence becomes U+FFFD.
std::wstring Widen(const std::string& s) {
  std::wstring out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char lead = p[i];
    size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    char32_t ch = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t k = 1; k < size; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
        size = 0;
        break;
      }
      ch = (ch << 6) | (p[i + k] & 0x3F);
    }
    if (size == 0) {
      ch = 0xFFFD;
      size = 1;
    }
    if (ch >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((ch - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(ch);
    }
    i += size;
  }
  return out;
}

std::string LastErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? Narrow(text, n) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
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

}  // namespace

void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

FILE* OpenForReading(const std::string& path, std::string& why) {
  FILE* f = _wfopen(Widen(path).c_str(), L"rb");
  if (f == nullptr) why = ErrorText(errno);
  return f;
}

long ReadSome(FILE* in, char* buffer, size_t capacity) {
  return _read(_fileno(in), buffer, static_cast<unsigned>(capacity));
}

bool BeginOutput(const std::string& target, PendingOutput& out, std::string& why) {
  out = PendingOutput{};
  const std::wstring wtarget = Widen(target);
  if (IsDevice(wtarget)) {
    out.file = _wfopen(wtarget.c_str(), L"wb");
    if (out.file == nullptr) why = ErrorText(errno);
    return out.file != nullptr;
  }

  // The temporary file goes in the destination's directory, so the move stays on one volume.
  const size_t sep = target.find_last_of("\\/:");
  const std::string dir = sep == std::string::npos ? std::string() : target.substr(0, sep + 1);
  const std::string stem = dir + ".zoriven-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(attempt) + ".tmp";
    const int fd = _wopen(Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      why = ErrorText(errno);
      return false;
    }
    out.file = _fdopen(fd, "wb");
    if (out.file == nullptr) {
      why = ErrorText(errno);
      _close(fd);
      _wremove(Widen(name).c_str());
      return false;
    }
    out.tempPath = name;
    return true;
  }
  why = "cannot find a free temporary file name";
  return false;
}

bool CommitOutput(PendingOutput& out, const std::string& target, std::string& why) {
  errno = 0;
  bool ok = std::fflush(out.file) == 0 && !std::ferror(out.file);
  if (ok && !out.tempPath.empty()) ok = _commit(_fileno(out.file)) == 0;
  int error = errno;
  if (std::fclose(out.file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  out.file = nullptr;
  if (!ok) {
    why = "write error: " + ErrorText(error);
    if (!out.tempPath.empty()) _wremove(Widen(out.tempPath).c_str());
    out.tempPath.clear();
    return false;
  }
  if (out.tempPath.empty()) return true;
  const std::wstring temp = Widen(out.tempPath);
  out.tempPath.clear();
  if (!MoveFileExW(temp.c_str(), Widen(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = "cannot replace: " + LastErrorText(GetLastError());
    _wremove(temp.c_str());
    return false;
  }
  return true;
}

void AbandonOutput(PendingOutput& out) {
  if (out.file != nullptr) std::fclose(out.file);
  out.file = nullptr;
  if (!out.tempPath.empty()) _wremove(Widen(out.tempPath).c_str());
  out.tempPath.clear();
}

std::string ErrorText(int errnum) {
  return errnum == 0 ? std::string("unknown error") : std::string(std::strerror(errnum));
}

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
