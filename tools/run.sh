#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a Debian 12 machine (as root), builds zoriven.exe for 32-bit Windows and starts it
# under Wine on the current X display.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tools/install-deps.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win -j"$(nproc)" --target zoriven
exe=build/win/app/zoriven.exe

if [[ -z ${DISPLAY:-} ]]; then
  cat >&2 <<MSG
zoriven: there is no X display (DISPLAY is not set), so the window cannot be shown.
  The program is built: $exe
  - On Windows: copy that one file and run it; it needs no other file.
  - On Linux: run this command again from a desktop session, or with DISPLAY set
    (for example: Xvfb :1 & DISPLAY=:1 bash tools/run.sh).
MSG
  exit 1
fi

# A Wine prefix of its own, made once.
prefix=${ZORIVEN_WINEPREFIX:-$HOME/.local/share/zoriven/wine}
[[ -d $prefix/drive_c ]] || tools/wine-session.sh init "$prefix"
# A prefix made by an earlier version gets the fonts that draw every Uzbek letter.
tools/wine-session.sh fonts "$prefix"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
exec wine "$exe"
