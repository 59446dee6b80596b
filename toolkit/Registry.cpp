// SPDX-License-Identifier: GPL-3.0-or-later
#include "Registry.h"

namespace toolkit {

// Opens the key for querying only, then reads into a four-byte buffer; any failure along the way
// yields no value rather than an error.
std::optional<DWORD> ReadUserDword(const wchar_t* subkey, const wchar_t* name) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Owning the handle here closes the key on both later returns.
  const RegistryKey key(opened);
  DWORD type = REG_NONE;
  DWORD value = 0;
  // Both in and out: it holds the buffer's capacity going in and the bytes stored coming back,
  // which are checked below.
  DWORD size = sizeof value;
  // A value of another type or size (a string, a QWORD, a stray binary) is not this setting.
  if (::RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return std::nullopt;
  }
  return value;
}

bool WriteUserDword(const wchar_t* subkey, const wchar_t* name, DWORD value) {
  HKEY created = nullptr;
  // Opens the key when it exists and otherwise creates it with any missing parents, asking for
  // write access only.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &created, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const RegistryKey key(created);
  return ::RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

}  // namespace toolkit
