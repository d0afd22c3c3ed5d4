#!/usr/bin/env bash
# Start-to-first-window time and idle memory of the program, measured from
# outside under Xvfb (warm cache: the first runs are thrown away).
#   tests/ui/measure/start-time.sh [PROGRAM] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../../build/bin/tavrin}
runs=${2:-21}
tool=$(mktemp -d /tmp/tavrin-measure.XXXXXX)
trap 'rm -rf "$tool"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
cc -O2 -o "$tool/first_map" "$here/first_map.c" -lX11

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 1
export DISPLAY=$display
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$tool}

for _ in 1 2 3; do "$tool/first_map" "$program" >/dev/null; done
for _ in $(seq "$runs"); do "$tool/first_map" "$program"; done | sort -n |
  awk '{ a[NR] = $1 } END { printf "start to first window: median %.0f ms (min %.0f, max %.0f, %d runs)\n", a[int((NR + 1) / 2)], a[1], a[NR], NR }'

# Memory of the idle window, two seconds after start.
"$program" & app=$!
sleep 2
awk '/^VmRSS/ { printf "idle window: RSS %.1f MiB\n", $2 / 1024 }' "/proc/$app/status"
kill "$app"
wait "$app" 2>/dev/null || true
