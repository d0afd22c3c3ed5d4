#!/usr/bin/env bash
# Checks the package's documents as the build leaves them for installing:
#   - the manual page and the changelog are gzip files made with -9 and -n
#     (maximum compression flag, no stored name, no time), so lintian takes
#     them and two builds give the same bytes;
#   - the manual page renders with man -l (the way lintian runs it) without a
#     single groff or man warning, at 80 columns no line is wider than 80
#     (a Japanese character takes two columns), lexgrog finds its whatis line,
#     its footer names this version, and it has both its Japanese and its
#     English part;
#   - the changelog parses without a warning, its newest entry is this
#     version (the package's), and the compressed copy holds the source's
#     bytes.
# Usage:
#   check_docs.sh MANUAL_PAGE_GZ CHANGELOG_GZ CHANGELOG_SOURCE VERSION
set -uo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 MANUAL_PAGE_GZ CHANGELOG_GZ CHANGELOG_SOURCE VERSION" >&2
  exit 2
fi
page=$1
changelog=$2
changelog_source=$3
version=$4

for tool in man lexgrog dpkg-parsechangelog; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (see scripts/deps.sh)" >&2
    exit 1
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-docs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- gzip -9n --------------------------------------------------------------------
# The header: ID1 ID2 CM FLG MTIME(4) XFL OS. FLG bit 3 is a stored name;
# XFL 2 is "maximum compression".
for gz in "$page" "$changelog"; do
  if ! gzip -t "$gz" 2>"$scratch/gzip.log"; then
    fail "$gz is no valid gzip file: $(cat "$scratch/gzip.log")"
    continue
  fi
  read -r id1 id2 cm flg m0 m1 m2 m3 xfl _ < <(od -An -tu1 -N10 "$gz")
  [ "$id1 $id2 $cm" = "31 139 8" ] || fail "$gz: not a deflate gzip header"
  [ $((flg & 8)) -eq 0 ] || fail "$gz stores a file name (gzip without -n)"
  [ "$m0$m1$m2$m3" = 0000 ] || fail "$gz stores a time (gzip without -n)"
  [ "$xfl" = 2 ] || fail "$gz is not compressed with -9 (XFL $xfl)"
done

# ---- the manual page ---------------------------------------------------------------
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
man --warnings=all -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$scratch/warnings.log"
rc=$?
if [ "$rc" -ne 0 ] || [ -s "$scratch/warnings.log" ]; then
  cat "$scratch/warnings.log" >&2
  fail "man -l $page gave warnings or failed (exit status $rc)"
fi
if ! man -l "$page" >"$scratch/page.txt" 2>"$scratch/render.log" || [ -s "$scratch/render.log" ]; then
  cat "$scratch/render.log" >&2
  fail "man -l $page did not render cleanly"
fi
widest=$(wc -L <"$scratch/page.txt")
if [ "$widest" -gt 80 ]; then
  while IFS= read -r line; do
    [ "$(printf '%s\n' "$line" | wc -L)" -gt 80 ] && echo "  too wide: $line" >&2
  done <"$scratch/page.txt"
  fail "the manual page has lines of $widest columns at MANWIDTH=80"
fi
whatis=$(lexgrog "$page" 2>&1)
[[ "$whatis" == *'"tavrin - '* ]] || fail "lexgrog finds no whatis line for tavrin: $whatis"
grep -q "Tavrin $version" "$scratch/page.txt" || fail "the manual page's footer does not name Tavrin $version"
for heading in 名前 書式 説明 コマンドライン ファイル 環境変数 ENGLISH; do
  grep -qx "$heading" "$scratch/page.txt" || fail "the manual page has no section \"$heading\""
done
for subsection in Description 'Command line' Files Environment; do
  grep -qx "   $subsection" "$scratch/page.txt" || fail "the English part has no \"$subsection\""
done

# ---- the changelog -------------------------------------------------------------------
newest=$(dpkg-parsechangelog -l "$changelog_source" -S Version 2>"$scratch/parse.log")
if [ -s "$scratch/parse.log" ]; then
  cat "$scratch/parse.log" >&2
  fail "dpkg-parsechangelog warns about $changelog_source"
fi
[ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, the package is $version"
gzip -dc "$changelog" | cmp -s - "$changelog_source" || fail "$changelog does not hold the bytes of $changelog_source"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "manual page and changelog: all checks passed"
