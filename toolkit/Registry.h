// The current user's settings in the registry: one value at a time, read or written under a key
// of HKEY_CURRENT_USER. A setting that cannot be read is simply absent; nothing here throws.
#pragma once

#include <windows.h>

#include <optional>

namespace toolkit {

// Owns an open registry key and closes it.
class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() { Reset(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY Get() const { return key_; }
  void Reset(HKEY key = nullptr) {
    if (key_) ::RegCloseKey(key_);
    key_ = key;
  }

 private:
  HKEY key_ = nullptr;
};

// The DWORD value `name` under HKEY_CURRENT_USER\`subkey`; none when the key or the value is
// missing, cannot be read, or is not a DWORD.
std::optional<DWORD> ReadUserDword(const wchar_t* subkey, const wchar_t* name);

// Stores `value` as the DWORD value `name` under HKEY_CURRENT_USER\`subkey`, making the key if it
// is missing. False when the registry refused.
bool WriteUserDword(const wchar_t* subkey, const wchar_t* name, DWORD value);

}  // namespace toolkit
