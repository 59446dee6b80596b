#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wine environment for running zoriven's Windows tests on Linux.
#
#   wine-session.sh init PREFIX            create a fresh Wine prefix
#   wine-session.sh fonts PREFIX           map the window's fonts in an existing prefix
#                                          (done by init; nothing when done before)
#   wine-session.sh run PREFIX CMD [ARG..] run CMD inside a Wine session
#
# `run` recreates PREFIX, starts Xvfb when $DISPLAY is unset, keeps one
# wineserver alive for the whole of CMD (so each test .exe does not pay for
# its start-up), then stops both and exits with CMD's status.
set -euo pipefail

# Quiet Wine; 32-bit prefix, since wine32 is the only Wine we install and
# the program is 32-bit. mscoree/mshtml (.NET and HTML engines) disabled:
# neither is packaged nor needed, and wineboot then skips setting them up.
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

die() { echo "wine-session.sh: $*" >&2; exit 2; }

# The fonts the window asks for, drawn with fonts that have every letter of Uzbek text
# (Cyrillic with Ў Қ Ғ Ҳ, Latin with ʻ ʼ): Wine's stand-ins for them (Liberation) lack some,
# and Wine's rich edit does not fall back to another font as Windows' does. FreeSerif and
# FreeSans (fonts-freefont-ttf) have the widths of Times New Roman and of Arial, so the texts
# fit the controls as laid out; DejaVu Sans (fonts-dejavu-core) is about as wide as Comic Sans
# MS. Comic Sans MS and Times New Roman are replaced only where they are not installed;
# MS Sans Serif is always substituted, since fonts-wine's bitmap font of that name has no
# Cyrillic.
fonts_stamp=.zoriven-fonts-2
font_settings() {
  cat <<'REG'

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Comic Sans MS"="DejaVu Sans"
"Times New Roman"="FreeSerif"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Sans Serif"="FreeSans"
REG
}

# Adds the font settings to a prefix made before they existed.
map_fonts() {
  local prefix=$1 reg
  export WINEPREFIX=$prefix
  reg=$prefix/zoriven-fonts.reg
  { echo REGEDIT4; font_settings; } >"$reg"
  wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1 || die "regedit failed"
  rm -f "$reg"
  # No waiting for the wineserver to end (it may be serving a running program): the settings
  # are live in it for the next program, and it writes them to disk when it ends.
  touch "$prefix/$fonts_stamp"
}

# Registry settings every test run relies on:
# - a virtual desktop, so windows live in one root window of a fixed size
#   and do not depend on the X server or a window manager;
# - no crash dialog, so a crashing test fails at once instead of waiting
#   for a click;
# - the window's fonts (above).
init_prefix() {
  local prefix=$1 reg
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  export WINEPREFIX=$prefix
  wineboot --init >/dev/null 2>&1 || die "wineboot --init failed for $prefix"
  reg=$prefix/zoriven.reg
  cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
  font_settings >>"$reg"
  wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1 || die "regedit failed"
  rm -f "$reg"
  touch "$prefix/$fonts_stamp"
  # Fonts: Debian's Wine does not pick up fonts-wine's TrueType fonts from
  # /usr/share/wine/fonts by itself (no Tahoma, and caption buttons drawn
  # as "0 1 r" without Marlett), so copy them into the prefix.
  cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
  # Let wineserver flush the registry to disk before anyone else uses it.
  wineserver -w
}

start_xvfb() {
  # -displayfd makes Xvfb pick a free display number and report it.
  local fifo=$tmpdir/display
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" \
    >/dev/null 2>&1 &
  xvfb_pid=$!
  local n
  read -r -t 20 n <"$fifo" || die "Xvfb did not start"
  export DISPLAY=:$n
}

cleanup() {
  if [[ -n ${WINEPREFIX:-} ]]; then wineserver -k 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmpdir"
}

case ${1:-} in
  init)
    [[ $# -eq 2 ]] || die "usage: wine-session.sh init PREFIX"
    init_prefix "$(realpath -m "$2")" ;;
  fonts)
    [[ $# -eq 2 ]] || die "usage: wine-session.sh fonts PREFIX"
    prefix=$(realpath -m "$2")
    [[ -f $prefix/$fonts_stamp ]] || map_fonts "$prefix" ;;
  run)
    [[ $# -ge 3 ]] || die "usage: wine-session.sh run PREFIX CMD [ARG...]"
    prefix=$(realpath -m "$2"); shift 2
    xvfb_pid='' tmpdir=$(mktemp -d)
    trap cleanup EXIT
    trap 'exit 130' INT TERM
    [[ -n ${DISPLAY:-} ]] || start_xvfb
    init_prefix "$prefix"
    wineserver -p   # persistent until `wineserver -k` in cleanup
    # Start Wine's background processes (services.exe, explorer.exe for the
    # virtual desktop, ...) now, detached from our stdout. Otherwise the
    # first test starts them, they inherit its stdout pipe, and ctest waits
    # for that pipe to close until the test times out.
    wine explorer /desktop=Default,1024x768 cmd /c exit </dev/null >/dev/null 2>&1
    status=0
    "$@" || status=$?
    exit "$status" ;;
  *) die "usage: wine-session.sh init|fonts|run PREFIX ..." ;;
esac
