#!/usr/bin/env bash
# Times tavrin-bench against GNU split and cat and against kernel-copy-ref (a
# bare splitter/joiner that only calls copy_file_range: what the kernel's own
# copy achieves here), on one big file, in one run, with a warm page cache and
# with the page cache dropped before every timed run. Prints each ratio, the
# targets, and the peak memory of each command.
#
#   bench/compare.sh [BUILD_DIR]     (default build dir: build)
#   BENCH_DIR     scratch folder (default: <repo>/scratch); removed at the end
#   BENCH_RUNS    timed runs per command (default 9); medians are compared
#   BENCH_MIB     size of the big file in MiB (default 1024)
#   BENCH_CACHE   which states to time, any of "warm cold fresh" (default
#                 "warm cold"):
#                   warm   inputs in the page cache; each run's output replaces
#                          the last one's, whose memory it reuses at once
#                   cold   the page cache dropped before every timed run (needs
#                          the right to write /proc/sys/vm/drop_caches: root)
#                   fresh  inputs cached, but the memory freed by the last
#                          run is left alone for BENCH_REST seconds (default
#                          5) first: a virtual machine that reports free memory
#                          to its host (virtio-balloon free page reporting, as
#                          here) may give it back meanwhile, and the run then
#                          writes into memory the host must supply again, as
#                          on a machine just started; what that costs depends
#                          on the host's load (nothing, or several times the
#                          warm time)
#   BENCH_TMPFS   a tmpfs folder for the join's TMPDIR (default /dev/shm when it
#                 is a tmpfs, else one mounted here when root)
#   BENCH_RESULTS file that gets the raw result lines (default: none)
#
# The compared commands run in turn, round after round (bench/interleave.py),
# so that all meet the same load on a shared machine. Needs python3, and
# /usr/bin/time (Debian package "time") for the peak memory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
bench=$build/bin/tavrin-bench
ref=$build/bin/kernel-copy-ref
runs=${BENCH_RUNS:-9}
mib=${BENCH_MIB:-1024}
states=${BENCH_CACHE:-warm cold}
for tool in "$bench" "$ref"; do
  [ -x "$tool" ] || { echo "no $tool: build the targets tavrin-bench and kernel-copy-ref first" >&2; exit 1; }
done
for tool in python3 split cat cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

base=${BENCH_DIR:-$repo/scratch}
mkdir -p "$base"
work=$(mktemp -d "$base/compare.XXXXXX")
shm=""
mounted=""
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" || true
  rm -rf "$work" ${shm:+"$shm"}
}
trap cleanup EXIT

# Dropping the page cache: allowed for root outside most containers.
rest=${BENCH_REST:-5}
drop=""
if [[ " $states " == *" cold "* ]]; then
  if [ ! -w /proc/sys/vm/drop_caches ]; then
    echo "== cold page cache skipped: /proc/sys/vm/drop_caches is not writable (needs root)"
  elif ! (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    echo "== cold page cache skipped: writing /proc/sys/vm/drop_caches was refused"
  else
    drop=" && echo 3 > /proc/sys/vm/drop_caches"
  fi
fi

# A tmpfs for TMPDIR, on another file system than the target.
tmpfs_why=""
if [ -n "${BENCH_TMPFS:-}" ]; then
  shm=$(mktemp -d "$BENCH_TMPFS/tavrin-compare.XXXXXX")
elif [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
  shm=$(mktemp -d /dev/shm/tavrin-compare.XXXXXX)
elif [ "$(id -u)" = 0 ]; then
  mkdir "$work/tmpfs"
  mount -t tmpfs -o size=$((mib * 2 + 64))m tavrin-compare "$work/tmpfs" && mounted=$work/tmpfs || true
  [ -z "$mounted" ] || shm=$mounted
fi
if [ -z "$shm" ]; then
  tmpfs_why="no tmpfs at /dev/shm and not root to mount one (set BENCH_TMPFS)"
elif [ "$(stat -c %d "$shm")" = "$(stat -c %d "$work")" ]; then
  tmpfs_why="$shm is on the same file system as $work"
elif [ "$(df -Pk "$shm" | awk 'NR==2 {print $4}')" -lt $((mib * 1024 + 65536)) ]; then
  tmpfs_why="too little room in $shm for $mib MiB"
fi

piece=1457664
big=$work/big.bin
small=$work/small.bin
echo "== making a $mib MiB file in $work"
head -c $((mib * 1024 * 1024)) /dev/urandom >"$big"
head -c $((100 * 1024 * 1024)) "$big" >"$small"
mkdir -p "$work/out" "$work/pieces" "$work/tmp" "$work/check"

# The pieces that the joins read, made once; every joiner and splitter is
# checked once against them before anything is timed.
"$bench" split --no-checksums "$big" $piece "$work/pieces" 2>/dev/null
mapfile -t pieces < <(ls "$work/pieces"/big.* | sort -V)
few=("${pieces[@]:0:72}")  # about 100 MiB
echo "   ${#pieces[@]} pieces of $piece bytes to join"
"$ref" split "$big" $piece "$work/check"
diff -r "$work/pieces" "$work/check" >/dev/null || { echo "kernel-copy-ref split differs from tavrin's pieces" >&2; exit 1; }
rm -rf "$work/check"
target=$work/out/joined.bin
"$ref" join "$target" "${pieces[@]}" && cmp "$big" "$target"
TMPDIR=$work/tmp "$bench" join "$target" "${pieces[@]}" 2>/dev/null && cmp "$big" "$target"
rm -f "$target"

out=$work/out
results=$work/results
: >"$results"
measure() {  # STATE TITLE PREPARE NAME=COMMAND...
  echo "== $1: $2"
  python3 "$here/interleave.py" "$runs" "$3" "${@:4}" | sed "s/^/$1|$2|/" | tee -a "$results"
}

for state in $states; do
  if [ "$state" = cold ] && [ -z "$drop" ]; then continue; fi
  case $state in
    warm) flush="sync" ;;
    cold) flush="sync$drop" ;;
    fresh) flush="sync && sleep $rest" ;;
    *) echo "unknown state in BENCH_CACHE: $state" >&2; exit 1 ;;
  esac
  # sync: every timed run starts without dirty pages of the one before, whose
  # writeback would otherwise throttle it.
  clean_out="rm -rf $out && mkdir $out && $flush"
  for size in $piece 104857600; do
    measure $state "split $size" "$clean_out" \
      "tavrin=$bench split --no-checksums $big $size $out 2>/dev/null" \
      "gnu=split -b $size $big $out/big." \
      "ref=$ref split $big $size $out"
  done
  measure $state "join same FS" "rm -f $target && $flush" \
    "tavrin=TMPDIR=$work/tmp $bench join $target ${pieces[*]} 2>/dev/null" \
    "gnu=cat ${pieces[*]} > $target" \
    "ref=$ref join $target ${pieces[*]}"
  # Over an existing target: ext4 starts writing the new data out when a
  # rename or a truncate-and-close replaces a file (auto_da_alloc), so cat
  # pays for that too.
  measure $state "join over old file" "rm -f $target && echo old > $target && $flush" \
    "tavrin=TMPDIR=$work/tmp $bench join $target ${pieces[*]} 2>/dev/null" \
    "gnu=cat ${pieces[*]} > $target" \
    "ref=$ref join $target ${pieces[*]}"
  if [ -z "$tmpfs_why" ]; then
    measure $state "join TMPDIR tmpfs" "rm -f $target && $flush" \
      "tavrin=TMPDIR=$shm $bench join $target ${pieces[*]} 2>/dev/null" \
      "gnu=cat ${pieces[*]} > $target" \
      "ref=$ref join $target ${pieces[*]}"
  fi
  if [ "$state" = warm ] && [ "$mib" -gt 100 ]; then
    measure $state "100 MiB file" "rm -rf $out && mkdir $out && sync" \
      "split=$bench split --no-checksums $small $piece $out 2>/dev/null" \
      "join=TMPDIR=$work/tmp $bench join $out/joined.bin ${few[*]} 2>/dev/null"
  fi
done
[ -z "${BENCH_RESULTS:-}" ] || cp "$results" "$BENCH_RESULTS"

python3 - "$results" "$runs" "$mib" "$tmpfs_why" "$drop" "$rest" "$states" <<'PY'
import sys
results, runs, mib, tmpfs_why, drop, rest, wanted = sys.argv[1:8]
rows = {}
for line in open(results):
    state, title, fields = line.rstrip("\n").split("|", 2)
    name, median, low, high, peak = fields.split()
    rows.setdefault((state, title), {})[name] = (float(median), float(low), float(high), int(peak))
# Least ratio (other / tavrin) wanted against GNU and against the reference.
targets = {
    "split 1457664": (1.25, 0.9),
    "split 104857600": (1.3, 0.9),
    "join same FS": (1.0, 0.9),
    "join TMPDIR tmpfs": (0.9, None),
    "join over old file": (None, None),
}
print(f"\n== results, {mib} MiB: medians of {runs} interleaved runs, seconds;"
      " ratio = other / tavrin (above 1: tavrin faster)")
states = {
    "warm": "warm page cache",
    "cold": "cold: page cache dropped before every timed run",
    "fresh": f"fresh memory: warm page cache, {rest} s of rest before every timed run",
}
for state, heading in states.items():
    if not any(s == state for s, _ in rows):
        if state == "cold" and not drop and "cold" in wanted.split():
            print("\ncold page cache: skipped (page cache can't be dropped here)")
        continue
    print(f"\n{heading}")
    print(f"{'':18} {'tavrin':>7} {'GNU':>7} {'ref':>7}  {'vs GNU':>6} {'want':>4}      {'vs ref':>6} {'want':>4}"
          f"      peak RSS KiB tavrin/GNU/ref")
    for title, (want_gnu, want_ref) in targets.items():
        row = rows.get((state, title))
        if row is None:
            print(f"{title:18} skipped: {tmpfs_why}")
            continue
        t, g, r = row["tavrin"][0], row["gnu"][0], row["ref"][0]
        def verdict(ratio, want):
            return f"{'':4} {'':6}" if want is None else f"{want:4} {'ok' if ratio >= want else 'MISSED':6}"
        print(f"{title:18} {t:7.3f} {g:7.3f} {r:7.3f}  {g / t:6.2f} {verdict(g / t, want_gnu)}"
              f" {r / t:6.2f} {verdict(r / t, want_ref)}"
              f" {row['tavrin'][3]}/{row['gnu'][3]}/{row['ref'][3]}")
    print("spread (min-max s) tavrin | GNU | ref:")
    for title in targets:
        row = rows.get((state, title))
        if row:
            print(f"  {title:18} " + " | ".join(f"{row[n][1]:.3f}-{row[n][2]:.3f}" for n in ("tavrin", "gnu", "ref")))
small = rows.get(("warm", "100 MiB file"))
if small:
    print(f"\npeak RSS KiB of tavrin-bench, 100 MiB vs {mib} MiB: split {small['split'][3]} vs"
          f" {rows[('warm', 'split 1457664')]['tavrin'][3]}, join {small['join'][3]} vs"
          f" {rows[('warm', 'join same FS')]['tavrin'][3]}")
PY
