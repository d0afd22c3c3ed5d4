#!/usr/bin/env bash
# Checks the package's documents as the build leaves them for installing, and
# the claims of the documents that a script can check against the sources:
#   - the manual pages and the changelog are gzip files made with -9 and -n
#     (maximum compression flag, no stored name, no time), so lintian takes
#     them and two builds give the same bytes;
#   - the manual pages of tavrin and tavrin-cli (English for man1, Japanese
#     for ja/man1) render with man -l (the way lintian runs it) without a
#     single groff or man warning at 50, 60, 80 and 120 columns, the Japanese
#     ones with no line ending in a hyphen that breaks a word; at 80 columns no line is wider than 80 (a Japanese character takes two
#     columns), lexgrog finds their whatis lines, their footers name this
#     version, and they have their sections; the English page is plain ASCII
#     (readable under LC_ALL=C) and its whatis line holds "split" and "join"
#     (apropos finds it); the Japanese page is filled by the formatter (no
#     hand-broken .nf paragraphs);
#   - the changelog parses without a warning, its newest entry is this
#     version (the package's), and the compressed copy holds the source's
#     bytes;
#   - the help file lists every size preset of the program and every
#     character that keeps a name out of a batch file, no longer tells users
#     to set TMPDIR for a small /tmp, and ./run.sh builds what the package
#     needs (the program and the compressed documents);
#   - the help's .crc example has the keys the program writes, in its order
#     (the English page names them too), the help names the tools the shell
#     script checks with (sha256sum, shasum -a 256), the help and both manual pages describe the
#     temporary name a kill can leave as the program makes it, and the help
#     no longer describes the withdrawn question for a single dropped piece;
#   - the help, the English page and the README say what the check does with
#     a checksum file that can't be used (the help with the question's text);
#   - the help, both tavrin pages, the README and the changelog say that one
#     piece of a set opens its set on the join page;
#   - the README's tavrin-cli commands are those tavrin-cli accepts, and
#     its verify words are those tavrin-cli prints; the tavrin-cli page has
#     the exit codes of its ExitCodes.h;
#   - what each document says the program does is what it does: one file on
#     the command line opens the split page unless it is a piece with its
#     set's files beside it (README, both tavrin pages, the changelog, the
#     help's start section); tavrin's exit status 1 without a display (both
#     pages, the help, the README); the join's Abort stops after a block, not
#     after the file; the old-pieces entry claims no checksum file that was
#     not written; the shell script's overwrite box has two buttons; both
#     tavrin-cli pages have every command and every word tavrin-cli prints;
#     the README has tavrin-cli under a heading of its own; the help tells the
#     stopped repair, the name column's width and the folder browser's start;
#   - one word for a piece: no 断片, 分割ファイル or 分割を終えたファイル in the
#     help and the Japanese pages, and no half-width parentheses in the help's
#     Japanese prose.
# Usage:
#   check_docs.sh MANUAL_PAGE_GZ JA_MANUAL_PAGE_GZ CHANGELOG_GZ CHANGELOG_SOURCE VERSION SOURCE_DIR
set -uo pipefail

if [ $# -ne 6 ]; then
  echo "usage: $0 MANUAL_PAGE_GZ JA_MANUAL_PAGE_GZ CHANGELOG_GZ CHANGELOG_SOURCE VERSION SOURCE_DIR" >&2
  exit 2
fi
page=$1
ja_page=$2
changelog=$3
changelog_source=$4
version=$5
source_dir=$6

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
# The command-line tool's pages are built beside the program's.
cli_page=$(dirname "$page")/tavrin-cli.1.gz
ja_cli_page=$(dirname "$ja_page")/ja.tavrin-cli.1.gz
for gz in "$page" "$ja_page" "$cli_page" "$ja_cli_page" "$changelog"; do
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

# ---- the manual pages --------------------------------------------------------------
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
# check_page GZ TEXT_FILE: renders the page cleanly into TEXT_FILE.
check_page() {
  local gz=$1 text=$2 name=${3:-tavrin} rc widest whatis width
  for width in 50 60 80 120; do
    MANWIDTH=$width man --warnings=all -E UTF-8 -l -Tutf8 -Z "$gz" >/dev/null 2>"$scratch/warnings.log"
    rc=$?
    if [ "$rc" -ne 0 ] || [ -s "$scratch/warnings.log" ]; then
      cat "$scratch/warnings.log" >&2
      fail "man -l $gz gave warnings or failed at $width columns (exit status $rc)"
    fi
    # A hyphen that groff adds where it breaks a word (U+2010 in UTF-8): in
    # Japanese text a Latin word is broken only where it may be.
    if [[ "$(basename "$gz")" == ja.* ]] && MANWIDTH=$width man -l "$gz" 2>/dev/null | grep -q -- $'\xe2\x80\x90$'; then
      fail "man -l $gz breaks a word with a hyphen at $width columns"
    fi
  done
  if ! man -l "$gz" >"$text" 2>"$scratch/render.log" || [ -s "$scratch/render.log" ]; then
    cat "$scratch/render.log" >&2
    fail "man -l $gz did not render cleanly"
  fi
  widest=$(wc -L <"$text")
  if [ "$widest" -gt 80 ]; then
    while IFS= read -r line; do
      [ "$(printf '%s\n' "$line" | wc -L)" -gt 80 ] && echo "  too wide: $line" >&2
    done <"$text"
    fail "$gz has lines of $widest columns at MANWIDTH=80"
  fi
  whatis=$(lexgrog "$gz" 2>&1)
  [[ "$whatis" == *"\"$name - "* ]] || fail "lexgrog finds no whatis line for $name in $gz: $whatis"
  grep -q "Tavrin $version" "$text" || fail "the footer of $gz does not name Tavrin $version"
  printf '%s\n' "$whatis" >"$text.whatis"
}

check_page "$page" "$scratch/page.txt"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS ARGUMENTS 'EXIT STATUS' ENVIRONMENT FILES 'SEE ALSO'; do
  grep -qx "$heading" "$scratch/page.txt" || fail "the English manual page has no section \"$heading\""
done
for word in split join; do
  grep -qw "$word" "$scratch/page.txt.whatis" || fail "the English whatis line lacks \"$word\": apropos $word would miss it"
done
if gzip -dc "$page" | LC_ALL=C grep -q '[^[:print:][:space:]]'; then
  fail "the English manual page has characters outside ASCII (shown as ? under LC_ALL=C)"
fi
for option in --help --version; do
  grep -q -- "$option" "$scratch/page.txt" || fail "the English manual page does not describe $option"
done

check_page "$ja_page" "$scratch/ja.txt"
for heading in 名前 書式 説明 オプション 引数 終了状態 環境変数 ファイル 関連項目; do
  grep -qx "$heading" "$scratch/ja.txt" || fail "the Japanese manual page has no section \"$heading\""
done
if gzip -dc "$ja_page" | grep -q '^\.nf'; then
  fail "the Japanese manual page has hand-broken (.nf) paragraphs"
fi

check_page "$cli_page" "$scratch/cli.txt" tavrin-cli
check_page "$ja_cli_page" "$scratch/ja-cli.txt" tavrin-cli
for heading in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS 'EXIT STATUS' 'SEE ALSO'; do
  grep -qx "$heading" "$scratch/cli.txt" || fail "the tavrin-cli manual page has no section \"$heading\""
done
for option in --help --version --no-checksums --no-overwrite --remove-old-pieces; do
  grep -q -- "$option" "$scratch/cli.txt" || fail "the tavrin-cli manual page does not describe $option"
  grep -q -- "$option" "$scratch/ja-cli.txt" || fail "the Japanese tavrin-cli manual page does not describe $option"
done
# Every exit code of ExitCodes.h, and 130 for an interrupt.
for code in $(grep -o '= [0-9]*,' "$source_dir/cli/ExitCodes.h" | tr -dc '0-9\n') 130; do
  sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$scratch/cli.txt" | grep -qE "^       $code\b" ||
    fail "the tavrin-cli manual page's EXIT STATUS lacks $code"
done

# ---- the changelog -------------------------------------------------------------------
newest=$(dpkg-parsechangelog -l "$changelog_source" -S Version 2>"$scratch/parse.log")
if [ -s "$scratch/parse.log" ]; then
  cat "$scratch/parse.log" >&2
  fail "dpkg-parsechangelog warns about $changelog_source"
fi
[ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, the package is $version"
gzip -dc "$changelog" | cmp -s - "$changelog_source" || fail "$changelog does not hold the bytes of $changelog_source"

# ---- claims of the help file and the README ------------------------------------------
help=$source_dir/data/tavrin.hlp
# Every preset caption of the size menus, with its size.
while IFS='|' read -r caption size; do
  grep -q "<td>$caption</td><td align=\"right\">$size バイト</td>" "$help" ||
    fail "the help's size table lacks $caption ($size bytes)"
done <<'PRESETS'
2HD(1.44MB)|1,457,664
2HD(1.25MB)|1,250,304
2DD(720KB)|730,112
CD-R 700MB(C)|737,280,000
DVD±R 4.7GB(D)|4,700,372,992
FAT32 最大(F)|4,294,967,295
PRESETS
# Every character the batch text refuses (core/split/BatchText.cpp, IsForbiddenByte),
# in the help's list of names that get no batch file.
limits=$(sed -n '/name="batch-limits"/,/<\/ul>/p' "$help")
forbidden=$(grep -A2 'bool IsForbiddenByte' "$source_dir/core/split/BatchText.cpp" | grep -o "case '[^']*'" | sed "s/case '//; s/'\$//")
[ -n "$forbidden" ] || fail "no forbidden characters found in core/split/BatchText.cpp (IsForbiddenByte moved?)"
set -f  # the characters hold * and ?
for c in $forbidden; do
  c=${c#\\}  # the source writes '\\'
  case "$c" in
    '<') c='&lt;' ;;
    '>') c='&gt;' ;;
    '"') c='（"）' ;;
  esac
  grep -qF -- "$c" <<<"$limits" || fail "the help's batch-limits list lacks the character $c"
done
set +f
grep -qF '¥' <<<"$limits" || fail "the help's batch-limits list lacks ¥"
grep -qF 'UTF-8 でない' <<<"$limits" || fail "the help's batch-limits list lacks names that are not UTF-8"
! grep -q 'tmpfs) で大きなファイルが入らないときは' "$help" || fail "the help still tells users to set TMPDIR for a small /tmp"
! grep -q 'copy コマンドが上書きしてよいかを尋ねます' "$help" || fail "the help still says copy asks before it overwrites"

# The .crc keys BuildCrcFile writes, in order, as the help's example shows them.
crc_keys=$(sed -n '/^std::string BuildCrcFile/,/^}/p' "$source_dir/core/checks/ChecksumFiles.cpp" | grep -o '"[a-z0-9]*=' | tr -d '"' | tr '\n' ' ')
[ -n "$crc_keys" ] || fail "no .crc keys found in core/checks/ChecksumFiles.cpp (BuildCrcFile moved?)"
help_crc_keys=$(sed -n '/name="checksum-crc"/,/<\/pre>/p' "$help" | grep -o '^\(<pre>\)\?[a-z0-9]*=' | sed 's/^<pre>//' | tr '\n' ' ')
[ "$help_crc_keys" = "$crc_keys" ] || fail "the help's .crc example has the keys \"$help_crc_keys\", the program writes \"$crc_keys\""
for key in $crc_keys; do
  grep -qF -- "$key" "$scratch/page.txt" || fail "the English manual page does not name the .crc key $key"
done
# The shell script checks with sha256sum, or shasum -a 256 where that is
# missing (macOS); the help tells recipients both.
script_section=$(sed -n '/name="batch-script"/,/<h[12]>/p' "$help")
for tool in 'sha256sum' 'shasum -a 256'; do
  grep -qF -- "$tool" "$source_dir/core/split/ShellScript.cpp" || fail "core/split/ShellScript.cpp no longer runs \"$tool\""
  grep -qF -- "$tool" <<<"$script_section" || fail "the help's shell script section does not name \"$tool\""
done
# The temporary name a kill can leave: prefix and length from core/platform/TempName.h.
temp_prefix=$(sed -n 's/.*TemporaryPrefix\[\] = "\([^"]*\)".*/\1/p' "$source_dir/core/platform/TempName.h")
temp_length=$(sed -n 's/.*TemporarySuffixLength = \([0-9]*\);.*/\1/p' "$source_dir/core/platform/TempName.h")
if [ -z "$temp_prefix" ] || [ -z "$temp_length" ]; then
  fail "no temporary name rule found in core/platform/TempName.h"
else
  leftover=$(sed -n '/name="leftover-temp"/,/<h[12]>/p' "$help")
  grep -qF "「$temp_prefix」と英数字 $temp_length 文字" <<<"$leftover" ||
    fail "the help's leftover-temp section does not describe the name \"$temp_prefix\" + $temp_length letters or digits"
  for text in "$leftover" "$(cat "$scratch/page.txt")" "$(cat "$scratch/ja.txt")"; do
    example=$(grep -o "$temp_prefix[A-Za-z0-9]*" <<<"$text" | grep -x "$temp_prefix[A-Za-z0-9]\{$temp_length\}" | head -n1)
    [ -n "$example" ] || fail "an example of the temporary name ($temp_prefix and $temp_length letters or digits) is missing from the help or a manual page"
  done
fi
! grep -q 'をすべて追加しますか' "$help" || fail "the help still describes the question for a single dropped piece"
# What the check does with a checksum file that can't be used: the question
# as the program asks it, in the help; the English page and the README say it.
question=$(grep -o '"確認せずに結合しますか。"' "$source_dir/core/checks/ChecksumSource.cpp")
[ -n "$question" ] || fail "core/checks/ChecksumSource.cpp no longer asks \"確認せずに結合しますか。\""
for text in 'を使えません（理由）。確認せずに結合しますか。' '古いチェックサムファイル「...」は、新しく分割したファイルと一致しません。'; do
  grep -qF "$text" "$help" || fail "the help does not describe \"$text\""
done
grep -q "can't be used" "$source_dir/data/tavrin.1.in" || fail "the English page does not say what the join does with a checksum file that can't be used"
grep -q "can't be used" "$source_dir/README.md" || fail "the README does not say what the join does with a checksum file that can't be used"
# One file that came as a piece of a set opens the join page with its set:
# the help, both manual pages of tavrin, the README and the changelog say so.
grep -q 'name="join-set-open"' "$help" || fail "the help does not say that a piece opens its set on the join page"
grep -q 'came as a piece of a set' "$source_dir/data/tavrin.1.in" || fail "the English page does not say that a piece opens its set"
grep -q '「結合」ページでその組を開きます' "$source_dir/data/tavrin.ja.1.in" || fail "the Japanese page does not say that a piece opens its set"
grep -q 'came as a piece' "$source_dir/README.md" || fail "the README does not say that a piece opens its set"
grep -q 'opens the join page with its set' "$changelog_source" || fail "the changelog does not say that a piece opens its set"
# The README's tavrin-cli commands, as tavrin-cli's usage text has them.
readme=$source_dir/README.md
cli_usage=$(sed -n '/^int Usage()/,/^}/p' "$source_dir/cli/CliMain.cpp" | grep -o 'tavrin-cli [a-z][^\\"]*' | sed 's/ *$//')
[ -n "$cli_usage" ] || fail "no usage text found in cli/CliMain.cpp"
while IFS= read -r usage; do
  [ -n "$usage" ] || continue
  grep -qF -- "$usage" "$readme" || fail "the README lacks the tavrin-cli command \"$usage\""
done <<<"$cli_usage"
grep -o '^tavrin-cli [a-z]*' "$readme" | while read -r _ command; do
  grep -qx "tavrin-cli $command.*" <<<"$cli_usage" || echo "$command"
done >"$scratch/unknown-commands"
[ ! -s "$scratch/unknown-commands" ] || fail "the README shows tavrin-cli commands it does not take: $(tr '\n' ' ' <"$scratch/unknown-commands")"
for word in OK DAMAGED MISSING "NOT LISTED" "NOT IN LIST"; do
  grep -qF "\"$word\"" "$source_dir/cli/CliMain.cpp" || fail "tavrin-cli no longer prints $word"
  grep -qF "$word" "$readme" || fail "the README does not name tavrin-cli verify's word $word"
done
# ---- what the documents say the program does --------------------------------------
# A text with its line breaks and runs of blanks made one blank (English), or
# with them dropped (Japanese, where the formatter breaks between characters).
# (A pipeline's grep reads all its input: under pipefail, a grep -q that
# stops early would fail its writer with SIGPIPE.)
flat() { tr '\n' ' ' | tr -s ' '; }
flat_ja() { tr -d '\n '; }
help_section() { sed -n "/name=\"$1\"/,/<h[123]>/p" "$help"; }

# One file opens on the split page, except one that came as a piece of a set
# (ui/Main.cpp, CameAsPieceOfASet): its set goes on the join page.
grep -q 'CameAsPieceOfASet' "$source_dir/ui/Main.cpp" || fail "ui/Main.cpp no longer opens a piece's set on the join page (CameAsPieceOfASet)"
flat <"$readme" | grep "whose set goes on the join page" >/dev/null || fail "the README says one file always opens the split page"
sed -n '/^ARGUMENTS$/,/^EXIT STATUS$/p' "$scratch/page.txt" | flat | grep "puts its set on the join page" >/dev/null ||
  fail "the English tavrin page says one file always opens the split page"
sed -n '/^引数$/,/^終了状態$/p' "$scratch/ja.txt" | flat_ja | grep "その組を「結合」ページの一覧に並べます" >/dev/null ||
  fail "the Japanese tavrin page says one file always opens the split page"
flat <"$changelog_source" | grep "puts its set on the join page" >/dev/null || fail "the changelog says one file always opens the split page"
help_section start | flat_ja | grep "結合ページが開き" >/dev/null || fail "the help's start section says one file always opens the split page"

# Without a display tavrin exits with status 1 (app/main.cpp).
grep -q 'return 1;' <(sed -n '/NoDisplay(line)/,/}/p' "$source_dir/app/main.cpp") || fail "app/main.cpp no longer exits 1 without a display"
sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$scratch/page.txt" | grep -E '^       1\b' >/dev/null || fail "the English tavrin page's EXIT STATUS lacks 1 (no display)"
sed -n '/^終了状態$/,/^環境変数$/p' "$scratch/ja.txt" | grep -E '^       1\b' >/dev/null || fail "the Japanese tavrin page's 終了状態 lacks 1 (no display)"
help_section start | flat_ja | grep "終了状態1で終わります" >/dev/null || fail "the help does not tell the exit without a display"
flat <"$readme" | grep "exits with status 1" >/dev/null || fail "the README does not tell the exit without a display"

# The join's Abort acts between blocks, whatever the file's size.
! grep -q 'いま読んでいるファイルを読み終えたところで中止' "$help" || fail "the help still says the join's Abort waits for the file being read"
help_section join-run | grep 'いま読んでいる区切り' >/dev/null || fail "the help's join section does not say where Abort stops the join"

# The old-pieces question's Yes: the checksum files are the new set's only
# when the split wrote them.
help_section msg-old-pieces | grep 'チェックサムファイルを作成したときは' >/dev/null ||
  fail "the help's old-pieces entry says the checksum files were replaced, also with the item off"

# The shell script's overwrite box: Yes and No (ui/MainCut.cpp, SaveJoinScript).
sed -n '/^QString TCutPage::SaveJoinScript/,/^}/p' "$source_dir/ui/MainCut.cpp" | grep 'MB_ICONQUESTION | MB_YESNO)' >/dev/null ||
  fail "ui/MainCut.cpp's shell script question is no longer Yes/No"
help_section msg-overwrite | grep '「はい」「いいえ」の二つ' >/dev/null || fail "the help's overwrite entry gives the shell script's box three buttons"

# Both tavrin-cli pages: every command of the usage text and every word the
# program prints.
for command in $(grep -o 'tavrin-cli [a-z]*' <<<"$cli_usage" | cut -d' ' -f2 | sort -u); do
  sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' "$scratch/cli.txt" | grep -w -- "$command" >/dev/null || fail "the tavrin-cli page's SYNOPSIS lacks $command"
  sed -n '/^書式$/,/^説明$/p' "$scratch/ja-cli.txt" | grep -w -- "$command" >/dev/null || fail "the Japanese tavrin-cli page's 書式 lacks $command"
done
for word in OK DAMAGED MISSING "NOT LISTED" "NOT IN LIST" UNREADABLE REBUILT repairable "not repairable"; do
  grep -qF "$word" "$source_dir/cli/CliMain.cpp" || fail "tavrin-cli no longer prints $word"
  flat <"$scratch/cli.txt" | grep -F -- "$word" >/dev/null || fail "the tavrin-cli page does not name the word $word"
  flat <"$scratch/ja-cli.txt" | grep -F -- "$word" >/dev/null || fail "the Japanese tavrin-cli page does not name the word $word"
done

# The README's tavrin-cli commands stand under a heading of their own.
cli_heading=$(awk '/^## /{heading=$0} /^tavrin-cli split/{print heading; exit}' "$readme")
[ "$cli_heading" = "## Command line: tavrin-cli" ] || fail "the README has tavrin-cli's usage under \"$cli_heading\""

# What the help must tell: a stopped repair, the name column's width, where
# the folder browser starts (ui/Dialogs.cpp: the home folder).
help_section msg-repair-stopped | grep 'ファイルの修復を中止しました。' >/dev/null || fail "the help does not tell a stopped repair"
grep -q '"ファイルの修復を中止しました。"' "$source_dir/core/join/RepairThread.cpp" || fail "core/join/RepairThread.cpp no longer says a repair stopped"
help_section join-add | grep '「ファイル名」の列に加わり' >/dev/null || fail "the help does not tell the name column's width"
grep -q 'QDir::homePath()' <(sed -n '/^QString BrowseForFolder/,/^}/p' "$source_dir/ui/Dialogs.cpp") || fail "ui/Dialogs.cpp's folder browser no longer starts at home"
help_section split-run | grep 'ホームフォルダから始まります' >/dev/null || fail "the help does not tell where the folder browser starts"
help_section msg-stopped-pieces | grep '今のディスクに一つもないときは' >/dev/null || fail "the help does not tell the stopped split whose pieces are all on earlier disks"

# One word for a piece, and full-width parentheses in the help's Japanese
# prose (the program's own texts, quoted in 「」 or such as 2HD(1.44MB), and
# the placeholders (数), (ファイル名)... keep theirs).
for file in "$help" "$scratch/ja.txt" "$scratch/ja-cli.txt"; do
  if grep -q '断片\|分割ファイル\|分割を終えたファイル' "$file"; then
    fail "$(basename "$file") calls a piece by another word than 分割したファイル: $(grep -o '.\{0,8\}\(断片\|分割ファイル\|分割を終えたファイル\).\{0,8\}' "$file" | head -n3 | tr '\n' ' ')"
  fi
done
half=$(sed -n '/<body>/,$p' "$help" | sed '/<pre>/,/<\/pre>/d; s/<code>[^<]*<\/code>//g; s/「[^」]*」//g' |
  grep -oP '.{0,8} \((?!(ファイル名|パス|名前|数|フォルダ|番号)\)).{0,8}' | head -n3)
[ -z "$half" ] || fail "the help has half-width parentheses in Japanese prose: $half"

# The README's package commands need the program and the compressed documents.
grep -q -- '--target tavrin tavrin_docs' "$source_dir/run.sh" || fail "./run.sh does not build tavrin_docs, which the package needs"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "manual pages, changelog and documents: all checks passed"
