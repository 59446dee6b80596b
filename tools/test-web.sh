#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the web page with Debian's emscripten and tests it in Debian's headless Chromium
# (web/test/run.mjs, with puppeteer-core from npm), against the native command line of
# NATIVE_BUILD; then packs the npm package and checks what it holds.
#
#   tools/test-web.sh NATIVE_BUILD [SCREENSHOT.png]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
native=$1
screenshot=${2:-build/web/screenshot.png}

emcmake cmake -S . -B build/web -DZORIVEN_TESTS=OFF >/dev/null
cmake --build build/web -j"$(nproc)"
(cd web/test && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node web/test/run.mjs build/web/web "$native/cli/zoriven" "$screenshot"

# The npm package: the page's folder as it is, nothing else.
pack=$(mktemp -d)
trap 'rm -rf "$pack"' EXIT
(cd build/web/web && npm pack --pack-destination "$pack" --loglevel=error >/dev/null)
version=$(sed -n 's/^project(zoriven VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
listing=$(tar tzf "$pack/zoriven-$version.tgz" | sort)
expected=$'package/LICENSE\npackage/index.html\npackage/package.json\npackage/zoriven.js'
if [[ $listing != "$expected" ]]; then
  echo "FAILED: the npm package holds:" >&2
  echo "$listing" >&2
  exit 1
fi
echo "npm package: 1 passed, 0 failed"
