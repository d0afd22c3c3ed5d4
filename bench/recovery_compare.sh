#!/usr/bin/env bash
# Times the split with recovery files for one piece against what a user
# would do with the tools of the field (split, sha256sum, then par2 create
# -c1 with one slice a piece), and against the checksummed split plus one
# MD5 pass over the file on one thread (md5sum), on one big file, warm page
# cache, in one run (bench/interleave.py takes the commands in turn). Then
# the multiply-accumulate kernels beside memcpy and the MD5 lanes beside
# libgcrypt's MD5 (kernel-bench), and the peak memory of a split of a large
# file into 100 MiB pieces with 10%.
#
#   bench/recovery_compare.sh [BUILD_DIR]    (default build dir: build)
#   BENCH_DIR, BENCH_RUNS (default 3), BENCH_MIB (default 1024) as compare.sh;
#   BENCH_MEMORY_GIB (default 5; 0 skips the memory run, which needs twice
#   that on the disk)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/setup.sh"
bench_setup recovery 3 "${1:-}"
memory_gib=${BENCH_MEMORY_GIB:-5}
command -v par2 >/dev/null || { echo "par2 is not installed (scripts/deps.sh)" >&2; exit 1; }
piece=1457664
big=$work/big
head -c $((mib * 1024 * 1024)) /dev/urandom >"$big"
out=$work/out
results=$work/results
: >"$results"
measure() {  # TITLE PREPARE NAME=COMMAND...
  echo "== $1"
  python3 "$here/interleave.py" "$runs" "$2" "${@:3}" | sed "s/^/$1|/" | tee -a "$results"
}
clean="rm -rf $out && mkdir $out && sync"
measure "split" "$clean" \
  "tavrin=$bench split --recovery 1 $big $piece $out 2>/dev/null" \
  "gnu_par2=cd $out && split -b $piece -d -a 3 $big big. && sha256sum big.[0-9]* > big.sha256 && par2 create -q -q -s$piece -c1 -n1 big.par2 big.[0-9]*" \
  "sums=$bench split $big $piece $out 2>/dev/null" \
  "md5=md5sum $big >/dev/null"
# The files are par2cmdline's to read.
rm -rf "$out" && mkdir "$out" && "$bench" split --recovery 1 "$big" $piece "$out" 2>/dev/null
(cd "$out" && par2 verify -q -q big.par2) && echo "par2 verify: the recovery files are good"
python3 - "$results" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    title, fields = line.rstrip("\n").split("|", 1)
    name, median, *_ = fields.split()
    rows.setdefault(title, {})[name] = float(median)
r = rows["split"]
t = r["tavrin"]
bound = (r["sums"] + r["md5"]) * 1.2
print("\n== medians, seconds")
print(f"split with recovery files (1 piece)  tavrin {t:.3f}  split+sha256sum+par2 create {r['gnu_par2']:.3f}"
      f"  ratio {r['gnu_par2'] / t:.2f} (want 5 or more)")
print(f"checksummed split {r['sums']:.3f} + md5sum {r['md5']:.3f}, +20% = {bound:.3f}: tavrin "
      f"{'within' if t <= bound else 'PAST'} it ({t / (r['sums'] + r['md5']):.2f} times the sum)")
PY
echo "== multiply-accumulate and MD5 per core beside memcpy and libgcrypt (kernel-bench)"
"$build/bin/kernel-bench"
if [ "$memory_gib" -gt 0 ]; then
  echo "== peak memory: ${memory_gib} GiB in 100 MiB pieces with 10%"
  rm -rf "$out" "$big" && mkdir "$out"
  head -c $((memory_gib * 1024 * 1024 * 1024)) /dev/urandom >"$big"
  /usr/bin/time -f "%M KiB peak, %e s" "$bench" split --no-checksums --recovery 10% "$big" $((100 * 1024 * 1024)) "$out" 2>&1 |
    grep 'KiB peak'
  ls "$out" | grep par2 | tr '\n' ' '
  echo
fi
