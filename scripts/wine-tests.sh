#!/usr/bin/env bash
# The core built for Windows with mingw-w64 and run under Wine:
#   1. the core tests (tavrin_core_tests.exe), with the counts run and skipped;
#   2. a round trip with tavrin-bench.exe: a 20 MiB file with a Japanese name
#      split (with its .sha256 and .crc, which sha256sum checks), verified,
#      joined back with the check, then joined again by the batch file under
#      Wine's cmd, both compared with cmp; a damaged piece is named and
#      nothing joined. The split also writes recovery files for two pieces
#      (--recovery 2), which par2cmdline verifies here and repairs two lost
#      pieces from; a lost and a damaged piece are rebuilt by tavrin-bench's
#      join and repair from par2's recovery files;
#   3. a tavrin-bench.exe killed in the middle of a piece leaves no half piece
#      under a piece's name and no temporary file;
#   4. a replaced join target keeps its attributes (hidden, archive), and a
#      target with a second name is written in place (both names see the new
#      bytes).
# Installs what it needs (scripts/deps.sh), builds into build-win32/ (or
# TAVRIN_WIN32_BUILD_DIR) and runs everything in a scratch folder of its own,
# Wine's prefix included, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
source scripts/deps.sh
tavrin_install_windows_packages

# Wine turns the Japanese names of the command line into UTF-16 through the
# locale's character set, and its cmd reads the batch file in code page 932
# only under a Japanese locale.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "Generating the ja_JP.UTF-8 locale"
  if [ "$(id -u)" -eq 0 ]; then
    sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
  else
    sudo sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    sudo locale-gen >/dev/null
  fi
fi
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

build=${TAVRIN_WIN32_BUILD_DIR:-build-win32}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "== Windows build (mingw-w64) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target tavrin_core_tests tavrin-bench
bin=$(cd "$build/bin" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT
echo "== Wine prefix in $WINEPREFIX"
wineboot --init >/dev/null 2>&1 || true
wineserver -w

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

echo "== core tests under Wine"
log=$scratch/core-tests.log
status=0
wine "$bin/tavrin_core_tests.exe" 2>&1 | tee "$log" | grep -E '^\[  (FAILED  |SKIPPED )\]|^\[==========\]' || true
wine_status=${PIPESTATUS[0]}
[ "$wine_status" -eq 0 ] || status=$wine_status
count() { sed -n "s/^\[  $1  *\] \([0-9][0-9]*\) tests\?[,.].*/\1/p" "$log" | tail -1; }
run=$(sed -n 's/^\[==========\] \([0-9][0-9]*\) tests\? from .* ran\..*/\1/p' "$log" | tail -1)
passed=$(count PASSED)
skipped=$(count SKIPPED)
failed=$(count FAILED)
echo "core tests under Wine: ${run:-0} run, ${passed:-0} passed, ${skipped:-0} skipped, ${failed:-0} failed"
[ "$status" -eq 0 ] && [ -n "$run" ] && [ "${run:-0}" -gt 0 ] && [ "${failed:-0}" -eq 0 ] ||
  fail "the core tests under Wine (exit status $status, ${failed:-0} failed)"

bench() { wine "$bin/tavrin-bench.exe" "$@"; }
work=$scratch/work
mkdir -p "$work"
cd "$work"

echo "== round trip: split, join, batch file"
source_name="動画ファイル　表示.avi"
stem="動画ファイル　表示"
piece_size=1457664
head -c $((20 * 1024 * 1024)) /dev/urandom >"$source_name"
mkdir pieces
bench split --recovery 2 "$source_name" "$piece_size" pieces 2>split.log || { cat split.log; fail "split"; }
pieces=()
for p in pieces/"$stem".[0-9][0-9][0-9]; do pieces+=("$p"); done
[ "${#pieces[@]}" -eq 15 ] || fail "split gave ${#pieces[@]} pieces, not 15: $(ls pieces)"
for p in "${pieces[@]:0:14}"; do
  [ "$(stat -c %s "$p")" -eq "$piece_size" ] || fail "$p is not $piece_size bytes"
done
for f in "pieces/$stem.sha256" "pieces/$stem.crc"; do [ -s "$f" ] || fail "the split wrote no $f"; done
# The .sha256 as sha256sum writes it: the same sums, computed here.
(cd pieces && sha256sum -c --quiet "$stem.sha256") || fail "sha256sum disagrees with $stem.sha256"
bench verify "${pieces[@]}" >verify.log 2>&1 || { cat verify.log; fail "verify"; }
[ "$(grep -c ': OK' verify.log)" -eq 15 ] || { cat verify.log; fail "verify did not find every piece OK"; }
bench join "joined.avi" "${pieces[@]}" 2>join.log || { cat join.log; fail "join"; }
cmp "$source_name" joined.avi
echo "split into ${#pieces[@]} pieces with $stem.sha256 and $stem.crc, verified, joined back with the check: same bytes"

# The recovery files the Windows build wrote, read by par2cmdline here.
mkdir repaired
cp "${pieces[@]}" pieces/"$stem".par2 pieces/"$stem".vol*.par2 repaired/
rm "repaired/$stem.003" "repaired/$stem.014"
(cd repaired && par2 repair -q "$stem.par2" >../par2.log 2>&1) || { cat par2.log; fail "par2 repair of the recovery files"; }
cat repaired/"$stem".[0-9][0-9][0-9] | cmp - "$source_name" || fail "par2 rebuilt other bytes"
echo "par2 rebuilt two lost pieces from the recovery files written under Wine"

# A damaged piece is named, and the checked join leaves its target alone.
mkdir damaged
cp "${pieces[@]}" "pieces/$stem.sha256" "pieces/$stem.crc" damaged/
printf 'X' | dd of="damaged/$stem.007" bs=1 seek=1000 conv=notrunc status=none
if bench join damaged.avi damaged/"$stem".[0-9][0-9][0-9] 2>damaged.log; then fail "a damaged set was joined"; fi
grep -q "$stem.007" damaged.log || { cat damaged.log; fail "the damaged piece is not named"; }
[ ! -e damaged.avi ] || fail "the join of a damaged set made its target"
echo "a damaged piece is named and nothing is joined"

# Recovery files made by par2 (Linux) beside the set, one piece lost and one
# damaged: the join rebuilds them without changing the received pieces,
# repair rebuilds them in place, and par2 then finds the set whole.
mkdir repair
cp "${pieces[@]}" "pieces/$stem.sha256" repair/
(cd repair && par2 create -q -q -s"$piece_size" -c2 "$stem.par2" "$stem".[0-9][0-9][0-9] >/dev/null) || fail "par2 create"
rm "repair/$stem.003"
printf 'X' | dd of="repair/$stem.010" bs=1 seek=5000 conv=notrunc status=none
bench join repaired.avi repair/"$stem".[0-9][0-9][0-9] 2>repair-join.log || { cat repair-join.log; fail "the join did not rebuild"; }
cmp "$source_name" repaired.avi
[ ! -e "repair/$stem.003" ] || fail "the join wrote a received piece"
bench repair repair/"$stem".[0-9][0-9][0-9] >repair.log 2>&1 || { cat repair.log; fail "repair"; }
cmp "pieces/$stem.003" "repair/$stem.003"
cmp "pieces/$stem.010" "repair/$stem.010"
(cd repair && par2 verify -q -q "$stem.par2" >/dev/null) || fail "par2 verify after the repair"
echo "a lost and a damaged piece rebuilt from par2's recovery files by the join and by repair; par2 verify passes"

(cd pieces && bench batch "../$source_name" "${pieces[@]#pieces/}" >"$stem.bat") || fail "batch text"
grep -q $'\r\n$' "pieces/$stem.bat" || fail "the batch file does not end its line with CR LF"
if grep -q $'\r\r' "pieces/$stem.bat"; then fail "the batch file has CR CR (a text-mode standard output)"; fi
(cd pieces && wine cmd /c "$stem.bat" >../cmd.log 2>&1) || { cat cmd.log; fail "wine cmd /c $stem.bat"; }
cmp "$source_name" "pieces/$source_name"
echo "the batch file joined the pieces under Wine's cmd: same bytes"

echo "== a split killed in the middle of a piece"
big=big.bin
big_piece=$((128 * 1024 * 1024))
head -c $((3 * big_piece)) /dev/zero | tr '\0' 'x' >"$big"
mkdir killed
wine "$bin/tavrin-bench.exe" split "$big" "$big_piece" killed 2>kill.log &
pid=$!
# The second piece is being written: a temporary file with some of its bytes.
half=""
for _ in $(seq 1 3000); do
  if [ -e killed/big.000 ]; then
    for t in killed/tmp??????; do
      [ -e "$t" ] || continue
      size=$(stat -c %s "$t" 2>/dev/null || echo 0)
      if [ "$size" -gt 0 ] && [ "$size" -lt "$big_piece" ]; then half=$size; break 2; fi
    done
  fi
  sleep 0.01
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -n "$half" ] || fail "never saw a piece half written (the split ended first?)"
# Wine's server closes the killed process's handles, and the system then
# removes the file marked for deletion.
for _ in $(seq 1 100); do
  ls killed/tmp?????? >/dev/null 2>&1 || break
  sleep 0.1
done
ls killed/tmp?????? >/dev/null 2>&1 && fail "a temporary file stayed behind: $(ls killed)"
for p in killed/big.[0-9][0-9][0-9]; do
  [ -e "$p" ] || continue
  [ "$(stat -c %s "$p")" -eq "$big_piece" ] || fail "$p is a half piece under a piece's name"
done
echo "killed with $half bytes of a piece written: left $(ls killed | tr '\n' ' ')(whole pieces only)"

echo "== a replaced target keeps its attributes"
target="保存先.avi"
echo "old bytes" >"$target"
# One flag a call: Wine's attrib takes only the last of several.
wine attrib +a "$target" >/dev/null
wine attrib +h "$target" >/dev/null
# attrib writes in the console's code page, 932 here.
show_attributes() { wine attrib "$1" | tr -d '\r' | iconv -f CP932 -t UTF-8; }
before=$(show_attributes "$target")
bench join "$target" "${pieces[@]}" 2>replace.log || { cat replace.log; fail "join over a hidden target"; }
cmp "$source_name" "$target"
after=$(show_attributes "$target")
echo "before: $before"
echo "after:  $after"
attributes() { sed 's/^\(.\{10\}\).*/\1/' <<<"$1" | tr -d ' '; }
[ "$(attributes "$after")" = "$(attributes "$before")" ] || fail "the attributes changed"
[[ $(attributes "$after") == *H* && $(attributes "$after") == *A* ]] || fail "hidden and archive are not both set"

echo "== a target with a second name is written in place"
echo "old bytes" >linked.avi
ln linked.avi second-name.avi
bench join linked.avi "${pieces[@]}" 2>linked.log || { cat linked.log; fail "join over a linked target"; }
cmp "$source_name" linked.avi
cmp "$source_name" second-name.avi || fail "the second name kept the old bytes (replaced, not written)"
echo "both names see the joined bytes"

leftovers=$(find "$work" -name 'tmp??????' | wc -l)
[ "$leftovers" -eq 0 ] || fail "temporary files left: $(find "$work" -name 'tmp??????')"

echo "round trip, batch file, kill and replace checks passed; $(($(date +%s) - started)) s in all"
echo "wine-tests: ${passed:-0} passed, 0 failed, ${skipped:-0} skipped"
