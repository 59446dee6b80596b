#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a picture of zoriven.exe's window with a little text typed in, as a person sees it.
#
#   tools/screenshot.sh BUILD_DIR OUT.png
#
# Starts BUILD_DIR/app/zoriven.exe under Wine (its own prefix, in Xvfb, through
# tools/wine-session.sh), waits for the window to be drawn, pastes Uzbek text with the letters
# Windows-1251 lacks into the input box (xclip, then Ctrl+V with xdotool), and saves the window's
# part of the screen to OUT.png (imagemagick's import). The program is stopped at the end.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
die() { echo "screenshot.sh: $*" >&2; exit 2; }

# The window's outer place and size on the virtual desktop, as the program sets them.
win_x=213 win_y=89 win_w=621 win_h=523

if [[ ${1:-} != --inside ]]; then
  [[ $# -eq 2 ]] || die "usage: screenshot.sh BUILD_DIR OUT.png"
  build=$(realpath "$1")
  exe=$build/app/zoriven.exe
  [[ -f $exe ]] || die "no $exe: build first"
  # A prefix of its own, so a test run in the same build tree is not disturbed.
  exec "$here/wine-session.sh" run "$build/screenshot-prefix" \
    "$here/screenshot.sh" --inside "$exe" "$(realpath -m "$2")"
fi

# ---- inside the Wine session: $DISPLAY and $WINEPREFIX are set
exe=$2 out=$3
tmp=$(mktemp -d)
program=''
stop() {
  if [[ -n $program ]]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap stop EXIT

# The virtual desktop is one X window; Wine draws every window of the program inside it.
desktop=''
for _ in $(seq 100); do
  desktop=$(xdotool search --name 'Wine desktop' 2>/dev/null | head -1) && [[ -n $desktop ]] && break
  sleep 0.1
done
[[ -n $desktop ]] || die "no Wine desktop window"
eval "$(xdotool getwindowgeometry --shell "$desktop")"  # X, Y: the desktop's place on the screen
origin_x=$X origin_y=$Y

# A fingerprint of the screen where the window will be.
region() { import -window root -crop "${win_w}x${win_h}+$((origin_x + win_x))+$((origin_y + win_y))" ppm:- | md5sum; }

# Waits (up to 30 s) until the window's area has changed from `$1` and then stays the same for
# a moment: the window is up and drawn.
wait_drawn() {
  local before=$1 last='' now
  for _ in $(seq 60); do
    sleep 0.5
    now=$(region)
    [[ $now != "$before" && $now == "$last" ]] && return 0
    last=$now
  done
  die "the window did not appear (or kept changing)"
}

empty=$(region)
wine "$exe" </dev/null >/dev/null 2>&1 &
program=$!
wait_drawn "$empty"

# Screen position of a point in the window's client area: the frame and caption sizes of
# Wine's default theme lie between the window's outer corner and its client area.
client() { echo "$((origin_x + win_x + 4 + $1)) $((origin_y + win_y + 23 + $2))"; }

# Into the input box, then paste Uzbek text through the X clipboard (typing it with xdotool
# loses characters while it remaps keys), in the direction checked at start, Cyrillic to Latin:
# a line of Cyrillic with the four letters Windows-1251 lacks (ў қ ғ ҳ), and a line of Latin with
# its two apostrophe letters (ʻ ʼ).
read -r x y < <(client $((24 + 130)) $((40 + 60)))
xdotool mousemove "$x" "$y" click 1
sleep 0.3
printf 'Ўзбекистон қишлоқлари: ғалла, ҳаво\nOʻzbekiston, maʼno, gʻalla' |
  xclip -selection clipboard -loops 1
xdotool key ctrl+v
before=$(region)
# Move the mouse away, so no pointer or hover effect is in the picture.
xdotool mousemove $((origin_x + 1000)) $((origin_y + 700))
wait_drawn "$before"

import -window root -crop "${win_w}x${win_h}+$((origin_x + win_x))+$((origin_y + win_y))" +repage \
  "$tmp/shot.png"
mkdir -p "$(dirname "$out")"
mv "$tmp/shot.png" "$out"
echo "saved $out"
