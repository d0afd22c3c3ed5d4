#!/usr/bin/env bash
# Times tavrin-bench against GNU split and cat on a 1 GiB file, warm cache,
# in one run, and prints the ratios and the peak memory of each.
#
#   bench/compare.sh [BUILD_DIR]     (default build dir: build)
#   BENCH_DIR   scratch folder (default: <repo>/scratch); removed at the end
#   BENCH_RUNS  timed runs per command (default 9); medians are compared
#
# The compared commands run in turn, round after round (bench/interleave.py),
# so that both meet the same load on a shared machine. Needs python3, and
# /usr/bin/time (Debian package "time") for the peak memory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${1:-$repo/build}
bench=$(cd "$build" && pwd)/bin/tavrin-bench
runs=${BENCH_RUNS:-9}
[ -x "$bench" ] || { echo "no $bench: build the target tavrin-bench first" >&2; exit 1; }
for tool in python3 split cat; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

base=${BENCH_DIR:-$repo/scratch}
mkdir -p "$base"
work=$(mktemp -d "$base/compare.XXXXXX")
shm=""
cleanup() { rm -rf "$work" ${shm:+"$shm"}; }
trap cleanup EXIT

piece=1457664
big=$work/big.bin
small=$work/small.bin
echo "== making a 1 GiB file in $work"
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$big"
head -c $((100 * 1024 * 1024)) "$big" >"$small"
mkdir -p "$work/out" "$work/pieces" "$work/tmp"
cat "$big" >/dev/null  # warm the page cache

# The pieces that the joins read, made once.
"$bench" split "$big" $piece "$work/pieces" 2>/dev/null
mapfile -t pieces < <(ls "$work/pieces"/big.* | sort -V)
few=("${pieces[@]:0:72}")  # about 100 MiB
echo "   ${#pieces[@]} pieces of $piece bytes to join"

if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ]; then
  shm=$(mktemp -d /dev/shm/tavrin-compare.XXXXXX)
fi

out=$work/out
target=$out/joined.bin
# sync: every timed run starts without dirty pages of the one before, whose
# writeback would otherwise throttle it.
clean_out="rm -rf $out && mkdir $out && sync"
results=$work/results
: >"$results"
measure() {  # TITLE PREPARE NAME=COMMAND...
  echo "== $1"
  python3 "$here/interleave.py" "$runs" "$2" "${@:3}" | sed "s/^/$1|/" | tee -a "$results"
}

measure "split $piece" "$clean_out" \
  "tavrin=$bench split $big $piece $out 2>/dev/null" "other=split -b $piece $big $out/big."
measure "split 100M" "$clean_out" \
  "tavrin=$bench split $big 104857600 $out 2>/dev/null" "other=split -b 100M $big $out/big."
measure "join, TMPDIR same FS" "rm -f $target && sync" \
  "tavrin=TMPDIR=$work/tmp $bench join $target ${pieces[*]} 2>/dev/null" "other=cat ${pieces[*]} > $target"
cmp "$big" "$target"
if [ -n "$shm" ]; then
  measure "join, TMPDIR other FS" "rm -f $target && sync" \
    "tavrin=TMPDIR=$shm $bench join $target ${pieces[*]} 2>/dev/null" "other=cat ${pieces[*]} > $target"
  cmp "$big" "$target"
fi
measure "100 MiB file" "$clean_out" \
  "split=$bench split $small $piece $out 2>/dev/null" \
  "join=TMPDIR=$work/tmp $bench join $out/joined.bin ${few[*]} 2>/dev/null"

python3 - "$results" "$runs" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    title, rest = line.rstrip("\n").split("|", 1)
    name, median, peak = rest.split()
    rows.setdefault(title, {})[name] = (float(median), int(peak))
targets = {"split 1457664": 1.7, "split 100M": 1.3, "join, TMPDIR same FS": 1.1, "join, TMPDIR other FS": 0.45}
print(f"\n== results: medians of {sys.argv[2]} interleaved runs; ratio = other / tavrin (above 1: tavrin faster)")
print(f"{'':24} {'tavrin s':>9} {'other s':>9} {'ratio':>6} {'target':>7}   peak RSS KiB tavrin / other")
for title, target in targets.items():
    if title not in rows:
        print(f"{title:24} skipped (no second file system at /dev/shm)")
        continue
    (t, tp), (o, op) = rows[title]["tavrin"], rows[title]["other"]
    verdict = "ok" if o / t >= target else "MISSED"
    print(f"{title:24} {t:9.3f} {o:9.3f} {o / t:6.2f} {target:>7} {verdict:6}   {tp} / {op}")
small = rows["100 MiB file"]
print(f"peak RSS KiB of tavrin-bench, 100 MiB vs 1 GiB: split {small['split'][1]} vs {rows['split 1457664']['tavrin'][1]},"
      f" join {small['join'][1]} vs {rows['join, TMPDIR same FS']['tavrin'][1]}")
PY
