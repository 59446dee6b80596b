#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` gives a user, used as a user would. Installs the build tree BUILD_DIR
# into a temporary prefix and checks every file; builds the installed example as C99 with
# -Wall -Werror, once through pkg-config and once through find_package, and checks that it
# converts exactly as the installed command does; checks the shared library's name and exports,
# the man page (rendered without warnings, the same options as --help) and the bash completion;
# and makes the Debian package with cpack. Run by ctest in the native build.
#
#   tools/test-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libdir=${libdir:-lib}

# Every file in its place.
for f in bin/zoriven "$libdir/libzoriven.so" "$libdir/libzoriven.so.1" "$libdir/libzoriven.a" \
  include/zoriven/zoriven.h include/zoriven/version.h "$libdir/pkgconfig/zoriven.pc" \
  "$libdir/cmake/zoriven/zorivenConfig.cmake" "$libdir/cmake/zoriven/zorivenConfigVersion.cmake" \
  "$libdir/cmake/zoriven/zorivenTargets.cmake" share/man/man1/zoriven.1 \
  share/doc/zoriven/LICENSE share/doc/zoriven/README.md share/doc/zoriven/copyright \
  share/doc/zoriven/examples/convert.c share/bash-completion/completions/zoriven; do
  check "installed: $f" test -e "$prefix/$f"
done

# The shared library: its soname, and nothing exported but the C API.
soname=$(readelf -d "$prefix/$libdir/libzoriven.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
check "soname libzoriven.so.1 (got $soname)" test "$soname" = libzoriven.so.1
others=$(nm -D --defined-only "$prefix/$libdir/libzoriven.so" | awk '{print $3}' |
  grep -v -E '^(zoriven_|ZORIVEN_1$)' || true)
check "exports only zoriven_*: ${others//$'\n'/ }" test -z "$others"

# The example, built as a user builds it, both ways.
example=$prefix/share/doc/zoriven/examples/convert.c
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
# shellcheck disable=SC2046
check "example builds through pkg-config" \
  cc -std=c99 -Wall -Wextra -Werror -pedantic "$example" $(pkg-config --cflags --libs zoriven) \
  -o "$work/convert-pc"
mkdir -p "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(zoriven 2 CONFIG REQUIRED)
add_executable(convert "$example")
set_target_properties(convert PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(convert PRIVATE -Wall -Wextra -Werror -pedantic)
target_link_libraries(convert PRIVATE zoriven::zoriven)
add_executable(convert-static "$example")
target_link_libraries(convert-static PRIVATE zoriven::zoriven_static)
CMAKE
check "example builds through find_package" bash -c \
  "cmake -S '$work/consumer' -B '$work/consumer/build' -DCMAKE_PREFIX_PATH='$prefix' >/dev/null &&
   cmake --build '$work/consumer/build' >/dev/null"

# Converts exactly as the installed command does, both directions, both rule sets.
printf 'Ёқимли ШАҲАР, Шаҳар ва қишлоқ. Ер юзида — «Ўзбекистон», объект, цирк, компьютер;\nИсҳоқ, мўъжиза, ЮНЕСКОнинг 😀 ер.\n' >"$work/cyrillic.txt"
printf "O'zbekiston yo'llari, Oʻzbekiston, ma'no, SHAHAR, choy, yer, pyesa, kompyuter;\nIs'hoq, mo''jiza, dissertatsiya 😀\n" >"$work/latin.txt"
for to in latin cyrillic; do
  input=$work/cyrillic.txt
  [[ $to == cyrillic ]] && input=$work/latin.txt
  for rules in classic official; do
    "$prefix/bin/zoriven" --to "$to" --rules "$rules" <"$input" >"$work/expected"
    for program in "$work/convert-pc" "$work/consumer/build/convert" \
      "$work/consumer/build/convert-static"; do
      LD_LIBRARY_PATH=$prefix/$libdir "$program" "$to" "$rules" <"$input" >"$work/got" || true
      check "$(basename "$program") $to $rules converts as zoriven does" \
        cmp -s "$work/expected" "$work/got"
    done
  done
done

# The man page renders without a warning, and lists the options --help lists.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/zoriven.1" 2>&1 >/dev/null)
check "man page renders without warnings: $warnings" test -z "$warnings"
help_options=$("$prefix/bin/zoriven" --help | grep -o -E '(^| )--?[a-z]+' | tr -d ' ' | sort -u)
man_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$prefix/share/man/man1/zoriven.1" |
  grep -A1 '^\.TP' | grep -o -E '\\-(\\-)?[a-z]+' | sed 's/\\//g' | sort -u)
check "man page and --help list the same options" test "$help_options" = "$man_options"
[[ $help_options == "$man_options" ]] || diff <(echo "$help_options") <(echo "$man_options") >&2 || true

# The completion offers the options and their values.
completion() {  # completion WORD... : what the completion offers for the last word
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zoriven
           echo "${COMPREPLY[*]}"' _ "$prefix/share/bash-completion/completions/zoriven" "$@"
}
check "completes --to's values" test "$(completion zoriven --to '')" = "latin cyrillic"
check "completes --rules's values" test "$(completion zoriven --to latin --rules o)" = official
check "completes options" test "$(completion zoriven --enc)" = --encoding

# The Debian package holds the command, the library and the man page.
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || cat "$work/cpack.log" >&2
deb=$(ls "$work"/deb/*.deb 2>/dev/null | head -n 1)
check "cpack made a .deb" test -n "$deb"
if [[ -n $deb ]]; then
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/zoriven ./usr/share/man/man1/zoriven.1 ./usr/include/zoriven/zoriven.h \
    "./usr/$libdir/libzoriven.so.1" ./usr/share/doc/zoriven/copyright; do
    check "package holds $f" grep -q -F " $f" <<<"$contents"
  done
  check "package is named zoriven" test "$(dpkg-deb -f "$deb" Package)" = zoriven
fi

echo "install: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
