#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows zip that `cpack` makes in the Windows build holds the two programs, the licence
# and the short README, in one folder named after the version. Run by ctest in that build.
#
#   tools/test-zip.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
zip=$work/zoriven-$version-win32.zip
[[ -f $zip ]] || { echo "no $zip" >&2; ls "$work" >&2; exit 1; }
listing=$(cd "$work" && cmake -E tar tf "$zip")
expected="zoriven-$version-win32/LICENSE
zoriven-$version-win32/README.txt
zoriven-$version-win32/zoriven-cli.exe
zoriven-$version-win32/zoriven.exe"
got=$(grep -v '/$' <<<"$listing" | sort)
if [[ $got != "$expected" ]]; then
  echo "the zip holds:" >&2
  echo "$got" >&2
  exit 1
fi
echo "zip: 1 passed, 0 failed"
