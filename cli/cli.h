// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line converter: its entry point and the constants its tests rely on.
//
// The program starts in the system's entry point (main in platform_posix.cpp, wmain in
// platform_windows.cpp), which hands the arguments to Main as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zoriven/engine/converter.h"
#include "zoriven/version.h"

namespace zoriven::cli {

// Input is read and converted in pieces of this size, so memory stays bounded for any input.
inline constexpr size_t kChunkSize = kPieceSize;

inline constexpr char kVersionLine[] = "zoriven " ZORIVEN_VERSION "\n";

// The program proper, with the arguments after the program name; returns the exit status.
int Main(const std::vector<std::string>& args);

}  // namespace zoriven::cli
