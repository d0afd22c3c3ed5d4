#!/usr/bin/env bash
# Takes the screenshot that the AppStream metainfo and the README show: the
# main window on its split page with a file loaded (`tavrin FILE`), on a
# virtual screen (Xvfb, no window manager, scale 1, the default palette),
# cropped to the window.
#   scripts/screenshot.sh TAVRIN [FILE [OUTPUT]]
#     TAVRIN  the program to start (build/bin/tavrin, or /usr/bin/tavrin)
#     FILE    the file to open; without it (or ""), a 10,000,000-byte sample
#             file "backup.tar" in a scratch folder (sparse: it takes no space)
#     OUTPUT  the picture to write (default: docs/screenshot-main.png)
# Installs Xvfb, xdotool, ImageMagick and the Japanese font when they are
# missing (through scripts/deps.sh).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: $0 TAVRIN [FILE [OUTPUT]]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "$1")
output=${3:-$root/docs/screenshot-main.png}
[ -x "$program" ] || { echo "$program is not an executable program" >&2; exit 2; }

# shellcheck source=scripts/deps.sh
source "$root/scripts/deps.sh"
# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
TAVRIN_PACKAGES=(xvfb xdotool imagemagick fonts-ipafont-gothic)
tavrin_install_packages

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-screenshot.XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ -n "${2:-}" ]; then
  file=$(realpath "$2")
  [ -f "$file" ] || { echo "$file is not a file" >&2; exit 2; }
else
  mkdir "$scratch/files"
  file=$scratch/files/backup.tar
  truncate -s 10000000 "$file"
fi

# A screen of its own, on a free display number.
tavrin_start_xvfb "$scratch" 1280x1024x24 || { echo "Xvfb did not start" >&2; exit 1; }
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE

(cd "$(dirname "$file")" && exec "$program" "$file") >"$scratch/app.log" 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Tavrin$' | head -n 1) || true
if [ -z "$window" ]; then
  cat "$scratch/app.log" >&2
  echo "the program showed no window named Tavrin" >&2
  exit 1
fi
# Without a window manager nothing activates the window; an active window is
# what a user sees. Then give the page time to fill its list of pieces.
xdotool windowfocus --sync "$window"
xdotool mousemove --sync 1279 1023
sleep 2

eval "$(xdotool getwindowgeometry --shell "$window")"
# X, Y, WIDTH, HEIGHT from xdotool: the window without frame (there is none).
mkdir -p "$(dirname "$output")"
import -display "$DISPLAY" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$scratch/shot.png"
mv "$scratch/shot.png" "$output"
echo "$output: ${WIDTH}x${HEIGHT}, the window of $program $file"
