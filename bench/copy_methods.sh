#!/usr/bin/env bash
# Times ways of moving the bytes (bench/copy_methods.cpp) against each other
# for a split into 1457664-byte pieces and for the join of those pieces, in
# one run, interleaved, with a warm page cache and with the page cache dropped
# before every timed run. It answers which copy the workers should use here.
#
#   bench/copy_methods.sh [BUILD_DIR]   (default build dir: build)
#   BENCH_DIR     scratch folder (default: <repo>/scratch); removed at the end
#   BENCH_RUNS    timed runs per variant (default 7)
#   BENCH_MIB     size of the file in MiB (default 1024)
#   BENCH_PIECE   piece size in bytes (default 1457664)
#   BENCH_CACHE   any of "warm cold fresh" (default "warm cold"; see compare.sh;
#                 cold needs root)
#   BENCH_REST    seconds of rest before each run in the fresh state (default 5)
#   BENCH_WORK    "split join" (default), or one of them
#   BENCH_METHODS variants as "NAME=copy-methods options;..." (default below);
#                 GNU split or cat is timed beside them as "gnu"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
tool=$build/bin/copy-methods
[ -x "$tool" ] || { echo "no $tool: build the target copy-methods first" >&2; exit 1; }
runs=${BENCH_RUNS:-7}
mib=${BENCH_MIB:-1024}
piece=${BENCH_PIECE:-1457664}
states=${BENCH_CACHE:-warm cold}
works=${BENCH_WORK:-split join}
methods=${BENCH_METHODS:-"cfr=-m cfr;cfr+seq=-m cfr -s;rw64k=-m rw -b 64k;rw128k=-m rw -b 128k;rw512k=-m rw -b 512k;rw1m=-m rw -b 1m"}

base=${BENCH_DIR:-$repo/scratch}
mkdir -p "$base"
work=$(mktemp -d "$base/methods.XXXXXX")
trap 'rm -rf "$work"' EXIT
big=$work/big.bin
head -c $((mib * 1024 * 1024)) /dev/urandom >"$big"
mkdir -p "$work/out" "$work/pieces"
"$tool" split "$big" "$piece" "$work/pieces"
mapfile -t pieces < <(ls "$work/pieces"/big.* | sort -V)
echo "== $mib MiB, ${#pieces[@]} pieces of $piece bytes"

variants=()
IFS=';' read -ra list <<<"$methods"
for entry in "${list[@]}"; do variants+=("$entry"); done

for state in $states; do
  flush="sync"
  if [ "$state" = fresh ]; then flush="sync && sleep ${BENCH_REST:-5}"; fi
  if [ "$state" = cold ]; then
    if ! (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
      echo "== cold page cache skipped: /proc/sys/vm/drop_caches can't be written (needs root)"
      continue
    fi
    flush="sync && echo 3 > /proc/sys/vm/drop_caches"
  fi
  for what in $works; do
    if [ "$what" = split ]; then
      commands=("gnu=split -b $piece $big $work/out/big.")
    else
      commands=("gnu=cat ${pieces[*]} > $work/out/joined.bin")
    fi
    for v in "${variants[@]}"; do
      name=${v%%=*}
      options=${v#*=}
      if [ "$what" = split ]; then
        commands+=("$name=$tool $options split $big $piece $work/out")
      else
        commands+=("$name=$tool $options join $work/out/joined.bin ${pieces[*]}")
      fi
    done
    echo "== $state, $what: NAME MEDIAN MIN MAX PEAK_RSS_KIB"
    python3 "$here/interleave.py" "$runs" "rm -rf $work/out && mkdir $work/out && $flush" "${commands[@]}" |
      sed "s/^/$state $what /"
  done
done
