#!/usr/bin/env bash
# Times the split, the join and the verify with checksums against what a user
# would do with GNU tools (split then sha256sum; sha256sum -c then cat;
# sha256sum -c) and against the plain split and cat, on one big file, warm
# page cache, in one run (bench/interleave.py takes the commands in turn).
# Also prints the ceiling: the hashing alone (hash-bench).
#
#   bench/checksum_compare.sh [BUILD_DIR]    (default build dir: build)
#   BENCH_DIR, BENCH_RUNS (default 5), BENCH_MIB (default 1024) as compare.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
bench=$build/bin/tavrin-bench
runs=${BENCH_RUNS:-5}
mib=${BENCH_MIB:-1024}
base=${BENCH_DIR:-$repo/scratch}
mkdir -p "$base"
work=$(mktemp -d "$base/checksums.XXXXXX")
trap 'rm -rf "$work"' EXIT
piece=1457664
big=$work/big
head -c $((mib * 1024 * 1024)) /dev/urandom >"$big"
mkdir "$work/set" "$work/out"
# The set every join and verify reads: tavrin's pieces with its .sha256, also
# read by sha256sum -c (the same names, the same text).
"$bench" split "$big" $piece "$work/set" 2>/dev/null
(cd "$work/set" && sha256sum -c --quiet big.sha256)
mapfile -t pieces < <(ls "$work/set"/big.[0-9]* | sort -V)
out=$work/out
results=$work/results
: >"$results"
measure() {  # TITLE PREPARE NAME=COMMAND...
  echo "== $1"
  python3 "$here/interleave.py" "$runs" "$2" "${@:3}" | sed "s/^/$1|/" | tee -a "$results"
}
clean="rm -rf $out && mkdir $out && sync"
measure "split" "$clean" \
  "tavrin=$bench split $big $piece $out 2>/dev/null" \
  "gnu_sums=cd $out && split -b $piece -d -a 3 $big big. && sha256sum big.[0-9]* > big.sha256" \
  "gnu=cd $out && split -b $piece -d -a 3 $big big." \
  "plain=$bench split --no-checksums $big $piece $out 2>/dev/null"
measure "join" "rm -f $out/joined && sync" \
  "tavrin=TMPDIR=$out $bench join $out/joined ${pieces[*]} 2>/dev/null" \
  "gnu_sums=cd $work/set && sha256sum -c --quiet big.sha256 && cat ${pieces[*]} > $out/joined" \
  "gnu=cat ${pieces[*]} > $out/joined"
measure "verify" "true" \
  "tavrin=$bench verify ${pieces[*]} >/dev/null 2>&1" \
  "gnu_sums=cd $work/set && sha256sum -c --quiet big.sha256"
echo "== the ceiling: hashing alone"
"$build/bin/hash-bench" 2>/dev/null | tail -n 8 || echo "(hash-bench not built)"
python3 - "$results" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    title, fields = line.rstrip("\n").split("|", 1)
    name, median, *_ = fields.split()
    rows.setdefault(title, {})[name] = float(median)
wants = {"split": (5.0, 0.5), "join": (5.0, 0.6), "verify": (5.0, None)}
print("\n== medians, seconds; ratio = other / tavrin")
for title, (want_sums, want_plain) in wants.items():
    r = rows[title]
    t = r["tavrin"]
    line = f"{title:7} tavrin {t:.3f}  vs GNU+sha256sum {r['gnu_sums'] / t:.2f} (want {want_sums})"
    if want_plain is not None:
        line += f"  vs plain GNU {r['gnu'] / t:.2f} (want {want_plain})"
    if "plain" in r:
        line += f"  tavrin without checksums {r['plain']:.3f}"
    print(line)
PY
