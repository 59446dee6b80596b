#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing zoriven needs on Debian 12: native
# toolchain and test libraries, plus mingw-w64 and a headless Wine for the
# Windows build. Idempotent: does nothing when all is installed. Run as root.
set -euo pipefail

pkgs=(
  cmake g++ clang libclang-rt-14-dev clang-format googletest libgtest-dev libbenchmark-dev
  hyperfine icu-devtools strace                    # benchmarks (uconv for scale); fsync tests
  pkg-config man-db                                # the installed library and man page
  emscripten chromium                              # the web page, tested in a browser (and Node.js)
  acl attr                                         # -o keeps access control lists (tests)
  qemu-user                                        # every width on emulated processors (tests)
  g++-mingw-w64-i686 wine wine32:i386 fonts-wine   # Windows build, Wine
  fonts-dejavu-core fonts-freefont-ttf              # every Uzbek letter in the window under Wine
  xvfb xdotool xclip x11-utils imagemagick         # headless GUI tests, screenshot
  tesseract-ocr tesseract-ocr-uzb-cyrl tesseract-ocr-uzb hunspell-uz hunspell-ru
                                                   # the exception table's word lists
)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qx 'install ok installed' ||
    missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

[[ $(id -u) -eq 0 ]] || { echo "install-deps.sh: run as root to install: ${missing[*]}" >&2; exit 1; }
echo "install-deps.sh: installing ${missing[*]}"
# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Recommends stay on: Wine's X11 driver needs libxi6, libxrandr2, ... from them.
if ! { apt-get update -q && apt-get install -y -q "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
