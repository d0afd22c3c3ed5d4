#!/usr/bin/env bash
# Checks that a file larger than 4 GiB splits into pieces of the right sizes
# and joins back: a sparse source (no 4 GiB written to make it) with a few
# marks past 2 GiB and 4 GiB, so that a 32-bit position would show.
# Writes about 4.5 GiB of pieces and as much again for the join; not for CI.
#
#   bench/sparse_check.sh [BUILD_DIR]    (default build dir: build)
#   BENCH_DIR   scratch folder (default: <repo>/scratch); removed at the end
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
bench=$(cd "$build" && pwd)/bin/tavrin-bench
[ -x "$bench" ] || { echo "no $bench: build the target tavrin-bench first" >&2; exit 1; }

base=${BENCH_DIR:-$repo/scratch}
mkdir -p "$base"
work=$(mktemp -d "$base/sparse.XXXXXX")
trap 'rm -rf "$work"' EXIT

gib=$((1024 * 1024 * 1024))
size=$((4 * gib + gib / 2 + 12345))
piece=$gib
source=$work/huge.img
truncate -s $size "$source"
mark() { printf '%s' "$2" | dd of="$source" bs=1 seek="$1" conv=notrunc status=none; }
mark $((2 * gib - 3)) "ACROSS-2GiB"
mark $((4 * gib + 7)) "PAST-4GiB"
mark $((size - 4)) "TAIL"

mkdir "$work/out"
"$bench" split "$source" $piece "$work/out" 2>/dev/null

fail=0
expect_size() {
  local actual
  actual=$(stat -c %s "$1" 2>/dev/null || echo missing)
  if [ "$actual" = "$2" ]; then echo "ok   $(basename "$1") $actual"; else echo "FAIL $(basename "$1") $actual, expected $2"; fail=1; fi
}
for i in 0 1 2 3; do expect_size "$work/out/huge.00$i" $gib; done
expect_size "$work/out/huge.004" $((size - 4 * gib))
[ ! -e "$work/out/huge.005" ] || { echo "FAIL an extra piece huge.005"; fail=1; }

# Each mark must sit in its piece at the right offset.
expect_bytes() {
  local got
  got=$(dd if="$1" bs=1 skip="$2" count="${#3}" status=none)
  if [ "$got" = "$3" ]; then echo "ok   $3 in $(basename "$1")"; else echo "FAIL $3 in $(basename "$1"): '$got'"; fail=1; fi
}
expect_bytes "$work/out/huge.001" $((gib - 3)) "ACR"
expect_bytes "$work/out/huge.002" 0 "OSS-2GiB"
expect_bytes "$work/out/huge.004" 7 "PAST-4GiB"
expect_bytes "$work/out/huge.004" $((size - 4 * gib - 4)) "TAIL"

TMPDIR=$work "$bench" join "$work/joined.img" "$work"/out/huge.00{0,1,2,3,4} 2>/dev/null
expect_size "$work/joined.img" $size
if cmp -s "$source" "$work/joined.img"; then echo "ok   joined file equals the source"; else echo "FAIL joined file differs"; fail=1; fi

[ $fail -eq 0 ] && echo "sparse check passed" || echo "sparse check FAILED"
exit $fail
