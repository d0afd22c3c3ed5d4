#!/usr/bin/env bash
# Times the join that rebuilds a lost piece against par2cmdline's repair
# followed by cat, and against Tavrin's checked join of the whole set, on one
# big file in 1,457,664-byte pieces with one recovery slice per piece and a
# .sha256, one piece deleted; warm page cache, medians, one run. Prints the
# seconds (wall and CPU) and the peak memory of each.
#
#   bench/repair_compare.sh [BUILD_DIR]    (default build dir: build)
#   BENCH_DIR (default ./scratch), BENCH_RUNS (default 3), BENCH_MIB (default 1024)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/setup.sh"
bench_setup repair 3 "${1:-}"
piece=1457664
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/big"
mkdir "$work/set"
"$bench" split "$work/big" $piece "$work/set" 2>/dev/null
# One recovery slice of one piece: what "1 個分" makes.
(cd "$work/set" && par2 create -q -q -s$piece -c1 big.par2 big.[0-9]* >/dev/null)
mapfile -t pieces < <(ls "$work/set"/big.[0-9]* | sort -V)
lost=${pieces[$(( ${#pieces[@]} / 2 ))]}

# Prints "wall cpu maxrss_kib" of one command.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{printf "%.2f %.2f %d\n", $1, $2 + $3, $4}' "$work/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

checked=() repaired=() cpu_checked=() cpu_repaired=() rss=0
for ((i = 0; i < runs; i++)); do
  rm -f "$work/out"
  read -r wall cpu _ < <(measure "$bench" join "$work/out" "${pieces[@]}")
  cmp -s "$work/out" "$work/big" || { echo "checked join: wrong output" >&2; exit 1; }
  checked+=("$wall") cpu_checked+=("$cpu")
  mv "$lost" "$work/lost"
  rm -f "$work/out"
  read -r wall cpu mem < <(measure "$bench" join "$work/out" "$work"/set/big.[0-9]*)
  cmp -s "$work/out" "$work/big" || { echo "rebuilding join: wrong output" >&2; exit 1; }
  repaired+=("$wall") cpu_repaired+=("$cpu")
  (( mem > rss )) && rss=$mem
  mv "$work/lost" "$lost"
done
# par2cmdline once: it takes its time.
cp -a "$work/set" "$work/par2set"
rm "$work/par2set/$(basename "$lost")"
rm -f "$work/out"
read -r par2_wall par2_cpu par2_mem < <(measure sh -c "cd '$work/par2set' && par2 repair -q big.par2 && cat \$(ls big.[0-9]* | sort -V) > '$work/out'")
cmp -s "$work/out" "$work/big" || { echo "par2 repair + cat: wrong output" >&2; exit 1; }

c=$(printf '%s\n' "${checked[@]}" | median)
r=$(printf '%s\n' "${repaired[@]}" | median)
printf '%-34s %8s %8s\n' "" "wall s" "CPU s"
printf '%-34s %8s %8s\n' "tavrin checked join (whole set)" "$c" "$(printf '%s\n' "${cpu_checked[@]}" | median)"
printf '%-34s %8s %8s   peak %d KiB\n' "tavrin join rebuilding one piece" "$r" "$(printf '%s\n' "${cpu_repaired[@]}" | median)" "$rss"
printf '%-34s %8s %8s   peak %d KiB\n' "par2 repair && cat" "$par2_wall" "$par2_cpu" "$par2_mem"
awk -v r="$r" -v c="$c" -v p="$par2_wall" 'BEGIN {printf "rebuilding join: %.1fx faster than par2 repair + cat, %.2fx the checked join\n", p / r, r / c}'
