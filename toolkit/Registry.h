// SPDX-License-Identifier: GPL-3.0-or-later
// The current user's settings in the registry: one value at a time, read or written under a key
// of HKEY_CURRENT_USER. A setting that cannot be read is simply absent; nothing here throws.
#pragma once

#include <windows.h>

#include <optional>

#include "Owner.h"

namespace toolkit {

inline void CloseRegistryKey(HKEY key) { ::RegCloseKey(key); }

// Owns an open registry key and closes it.
using RegistryKey = Owner<HKEY, &CloseRegistryKey>;

// The DWORD value `name` under HKEY_CURRENT_USER\`subkey`; none when the key or the value is
// missing, cannot be read, or is not a DWORD.
std::optional<DWORD> ReadUserDword(const wchar_t* subkey, const wchar_t* name);

// Stores `value` as the DWORD value `name` under HKEY_CURRENT_USER\`subkey`, making the key if it
// is missing. False when the registry refused.
bool WriteUserDword(const wchar_t* subkey, const wchar_t* name, DWORD value);

}  // namespace toolkit
