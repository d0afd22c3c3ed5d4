#!/usr/bin/env bash
# Start-to-first-window time and idle memory of the program, measured from
# outside under Xvfb (warm cache: the first runs are thrown away).
#   tests/ui/measure/start-time.sh [PROGRAM] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../../build/bin/tavrin}
runs=${2:-21}
for tool in Xvfb xdotool cc; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (see scripts/deps.sh)" >&2; exit 1; }
done
tool=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-measure.XXXXXX")
xvfb_pid=
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tool"
}
trap cleanup EXIT
cc -O2 -o "$tool/first_map" "$here/first_map.c" -lX11

# A display number Xvfb picks itself (never one in use), ready once it has
# told us its number.
# shellcheck source=../../../scripts/xvfb.sh
source "$here/../../../scripts/xvfb.sh"
tavrin_start_xvfb "$tool" 1024x768x24 || { echo "Xvfb did not start" >&2; exit 1; }
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$tool}
unset QT_QPA_PLATFORM

for _ in 1 2 3; do "$tool/first_map" "$program" >/dev/null; done
for _ in $(seq "$runs"); do "$tool/first_map" "$program"; done | sort -n |
  awk '{ a[NR] = $1 } END { printf "start to first window: median %.0f ms (min %.0f, max %.0f, %d runs)\n", a[int((NR + 1) / 2)], a[1], a[NR], NR }'

# Memory of the idle window, once its main window is shown.
"$program" & app=$!
if ! timeout 20 xdotool search --sync --onlyvisible --pid "$app" --name '^Tavrin$' >/dev/null; then
  echo "the main window did not come up within 20 s" >&2
  exit 1
fi
awk '/^VmRSS/ { printf "idle window: RSS %.1f MiB\n", $2 / 1024 }' "/proc/$app/status"
kill "$app"
wait "$app" 2>/dev/null || true
app=
