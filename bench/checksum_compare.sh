#!/usr/bin/env bash
# Times the split, the join and the verify with checksums against what a user
# would do with GNU tools (split then sha256sum; sha256sum -c then cat;
# sha256sum -c), against the plain split and cat, and against the ceiling:
# the hashing alone (tavrin-bench hash: the checksum stage on two threads
# reads the file and writes nothing). Everything of one table runs in turn in
# one run (bench/interleave.py), so each figure stands beside the ceiling
# measured under the same load, and the ratio to it is printed.
#
#   bench/checksum_compare.sh [BUILD_DIR]    (default build dir: build)
#   BENCH_DIR, BENCH_RUNS (default 5), BENCH_MIB (default 1024) as compare.sh
#   BENCH_SIZES (default "1457664 104857600"): the piece sizes of the split
#
# With BENCH_DIR on XFS (reflink=1) or btrfs, the last lines count the
# pieces' extents that are shared with the source (filefrag -v).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/setup.sh"
bench_setup checksums 5 "${1:-}"
sizes=${BENCH_SIZES:-1457664 104857600}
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
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
measure() {  # TITLE PREPARE NAME=COMMAND...
  echo "== $1"
  python3 "$here/interleave.py" "$runs" "$2" "${@:3}" | sed "s/^/$1|/" | tee -a "$results"
}
ceiling="ceiling=$bench hash $big"
clean="rm -rf $out && mkdir $out && sync"
for size in $sizes; do
  measure "split $size" "$clean" \
    "tavrin=$bench split $big $size $out 2>/dev/null" \
    "$ceiling" \
    "gnu_sums=cd $out && split -b $size -d -a 3 $big big. && sha256sum big.[0-9]* > big.sha256" \
    "gnu=cd $out && split -b $size -d -a 3 $big big." \
    "plain=$bench split --no-checksums $big $size $out 2>/dev/null"
done
measure "join" "rm -f $out/joined && sync" \
  "tavrin=TMPDIR=$out $bench join $out/joined ${pieces[*]} 2>/dev/null" \
  "$ceiling" \
  "gnu_sums=cd $work/set && sha256sum -c --quiet big.sha256 && cat ${pieces[*]} > $out/joined" \
  "gnu=cat ${pieces[*]} > $out/joined"
measure "verify" "true" \
  "tavrin=$bench verify ${pieces[*]} >/dev/null 2>&1" \
  "$ceiling" \
  "gnu_sums=cd $work/set && sha256sum -c --quiet big.sha256"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$results" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    title, fields = line.rstrip("\n").split("|", 1)
    name, median, *_ = fields.split()
    rows.setdefault(title, {})[name] = float(median)
# title: (most times the ceiling, least times faster than GNU with sha256sum, least against plain GNU)
wants = {"join": (1.2, 5.0, 0.6), "verify": (None, 5.0, None)}
print("\n== medians, seconds; x ceiling = tavrin / the ceiling of the same run; others = other / tavrin")
for title, r in rows.items():
    want_ceiling, want_sums, want_plain = wants.get(title, (1.3, 5.0, 0.5))
    t, c = r["tavrin"], r["ceiling"]
    line = f"{title:17} tavrin {t:.3f}  ceiling {c:.3f}  x ceiling {t / c:.2f}"
    line += f" (want <= {want_ceiling})" if want_ceiling else ""
    line += f"  vs GNU+sha256sum {r['gnu_sums'] / t:.2f} (want {want_sums})"
    if want_plain is not None and "gnu" in r:
        line += f"  vs plain GNU {r['gnu'] / t:.2f} (want {want_plain})"
    if "plain" in r:
        line += f"  tavrin without checksums {r['plain']:.3f}"
    print(line)
PY
fstype=$(stat -f -c %T "$work")
if [ "$fstype" = xfs ] || [ "$fstype" = btrfs ]; then
  rm -rf "$out" && mkdir "$out"
  "$bench" split "$big" 104857600 "$out" 2>/dev/null
  (cd "$out" && sha256sum -c --quiet big.sha256) && echo "sha256sum -c: the 100 MiB pieces match"
  shared=0 total=0
  for f in "$out"/big.[0-9]*; do
    total=$((total + 1))
    filefrag -v "$f" | grep -q shared && shared=$((shared + 1))
  done
  echo "$fstype: $shared of $total pieces share extents with the source (filefrag -v)"
fi
