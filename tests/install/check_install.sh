#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks the layout the program
# relies on, then starts the installed program through its link:
#   - <prefix>/bin/tavrin is a relative link that resolves to the program in
#     <prefix>/lib/tavrin/, with tavrin.hlp and Readme.txt beside it (the same
#     bytes as in data/);
#   - the desktop entry (passing its files: Exec=tavrin %F), the metainfo and
#     the icons are where desktops look, each PNG with the size its folder
#     names; the manual page, the copyright file and the changelog are where
#     man and Debian look;
#   - <prefix>/bin/tavrin-cli is found on PATH, with its manual pages, and
#     splits, verifies and joins a file; tavrin-bench is not installed;
#   - the program starts offscreen and keeps running (a start that is still
#     alive when `timeout` ends it counts as started);
#   - under Xvfb, the help command opens the help window while tavrin.hlp is
#     beside the program, and does nothing when it is not (the About command
#     then still opens its box, so the keys did reach the program); the About
#     box shows the first line of the installed Readme.txt (read through the
#     clipboard: Tab to the text, Ctrl+A, Ctrl+C), and its caption is exactly
#     "バージョン情報" (no program name added by Qt);
#   - under Xvfb, a file on the command line reaches the split page: an empty
#     one, after Qt's own options, brings the warning box "注意"; a missing one
#     the error box "エラー"; one whose name is no UTF-8 opens without a box (a
#     name changed on the way would be a missing file);
#   - without a display, `tavrin --help` and `tavrin --version` answer on
#     standard output with exit status 0, and an unknown option gets status 2.
# Usage:
#   check_install.sh BUILD_DIR SOURCE_DIR CLIPBOARD_TOOL
#       install BUILD_DIR into a scratch prefix and check it all
#   check_install.sh --prefix DIR SOURCE_DIR CLIPBOARD_TOOL
#       check an existing installation (the Debian package: --prefix /usr) and
#       leave its files alone, so the run without tavrin.hlp is skipped
# CLIPBOARD_TOOL is tavrin_clipboard_text from the build (<build>/bin).
set -uo pipefail

if [ $# -ne 3 ] && ! { [ $# -eq 4 ] && [ "$1" = --prefix ]; }; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR CLIPBOARD_TOOL | $0 --prefix DIR SOURCE_DIR CLIPBOARD_TOOL" >&2
  exit 2
fi
installed=
if [ "$1" = --prefix ]; then
  installed=$2
  shift 2
else
  build=$1
  shift
fi
source_dir=$1
clipboard_tool=$2
# shellcheck source=scripts/xvfb.sh
source "$source_dir/scripts/xvfb.sh" || exit 1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-install.XXXXXX")
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ -n "$installed" ]; then
  prefix=$installed
else
  prefix=$scratch/usr
  if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    echo "FAIL: cmake --install $build did not succeed" >&2
    exit 1
  fi
fi

# ---- the layout ---------------------------------------------------------------
link=$prefix/bin/tavrin
program_dir=$prefix/lib/tavrin
if [ ! -L "$link" ]; then
  fail "$link is not a symbolic link"
elif [ "$(readlink "$link")" != ../lib/tavrin/tavrin ]; then
  fail "$link points to $(readlink "$link"), not to ../lib/tavrin/tavrin"
fi
if [ "$(readlink -f "$link")" != "$(readlink -f "$program_dir/tavrin")" ]; then
  fail "$link does not resolve to $program_dir/tavrin"
fi
if [ ! -f "$program_dir/tavrin" ] || [ ! -x "$program_dir/tavrin" ]; then
  fail "$program_dir/tavrin is not an executable file"
fi
for f in tavrin.hlp Readme.txt; do
  cmp -s "$program_dir/$f" "$source_dir/data/$f" || fail "$program_dir/$f is missing or differs from data/$f"
done

share=$prefix/share
[ -f "$share/applications/tavrin.desktop" ] || fail "no desktop entry in $share/applications"
[ -f "$share/metainfo/io.github.tavrin.Tavrin.metainfo.xml" ] || fail "no metainfo in $share/metainfo"
[ -f "$share/icons/hicolor/scalable/apps/tavrin.svg" ] || fail "no scalable icon"
# The manual page and the package documents (their content: check_docs.sh).
for f in man/man1/tavrin.1.gz man/ja/man1/tavrin.1.gz man/man1/tavrin-cli.1.gz man/ja/man1/tavrin-cli.1.gz \
  doc/tavrin/copyright doc/tavrin/changelog.gz; do
  [ -f "$share/$f" ] || fail "no $share/$f"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$share/doc/tavrin/copyright" 2>/dev/null ||
  fail "$share/doc/tavrin/copyright is not a machine-readable copyright file"
grep -qx 'Exec=tavrin %F' "$share/applications/tavrin.desktop" 2>/dev/null ||
  fail "the desktop entry does not pass the files it is opened with (Exec=tavrin %F)"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 16 32 48 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/tavrin.png
  if [ ! -f "$icon" ]; then
    fail "no icon $icon"
  elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
    fail "$icon is $(png_size "$icon"), not ${size}x${size}"
  fi
done

# ---- the command-line tool: on PATH, and a round trip ------------------------------
cli=$(PATH="$prefix/bin:/usr/bin:/bin" command -v tavrin-cli)
if [ "$cli" != "$prefix/bin/tavrin-cli" ]; then
  fail "tavrin-cli is not found on PATH in $prefix/bin (found: ${cli:-nothing})"
else
  mkdir "$scratch/cli" "$scratch/cli/out"
  head -c 300000 /dev/urandom >"$scratch/cli/data.bin"
  (cd "$scratch/cli" && "$cli" split data.bin 100K out 2>cli.log && "$cli" verify out/data.000 out/data.001 out/data.002 >verify.log 2>>cli.log &&
    "$cli" join joined out/data.000 out/data.001 out/data.002 2>>cli.log) ||
    fail "the installed tavrin-cli failed a split, verify and join: $(cat "$scratch/cli/cli.log")"
  cmp -s "$scratch/cli/data.bin" "$scratch/cli/joined" || fail "the installed tavrin-cli's join differs from its source"
  [ "$(cat "$scratch/cli/verify.log" 2>/dev/null)" = $'data.000: OK\ndata.001: OK\ndata.002: OK' ] ||
    fail "the installed tavrin-cli verify printed: $(cat "$scratch/cli/verify.log")"
  [[ "$("$cli" --version)" == "tavrin-cli "* ]] || fail "tavrin-cli --version did not name tavrin-cli"
fi
[ ! -e "$prefix/bin/tavrin-bench" ] || fail "tavrin-bench, the build's name for the benchmarks, is installed"

# ---- the installed program starts through its link -----------------------------
# Started from / so that nothing is found through the working folder.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$scratch}
(cd / && QT_QPA_PLATFORM=offscreen timeout 5 "$link") >"$scratch/start.log" 2>&1
rc=$?
if [ "$rc" -ne 124 ]; then
  cat "$scratch/start.log" >&2
  fail "the installed program ended by itself (exit status $rc) instead of running until stopped"
fi

# ---- the help command under Xvfb ----------------------------------------------
# Prints the ids of the program's visible windows other than the main one and
# those listed in $2.
other_windows() {
  local main=$1 known=${2:-} w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" --name '.' 2>/dev/null); do
    [ "$w" != "$main" ] && [[ " $known " != *" $w "* ]] && echo "$w"
  done
}

# Waits up to $3 tenths of a second for a window other than the main one and
# those listed in $2.
wait_other_window() {
  local main=$1 known=$2 tenths=$3 i
  for ((i = 0; i < tenths; i++)); do
    [ -n "$(other_windows "$main" "$known")" ] && return 0
    sleep 0.1
  done
  return 1
}

# Starts the installed program on the Xvfb display and presses the help
# command's keys (Alt+H, then H); $1 is how long to wait for the help window,
# in tenths of a second. Prints "opened" when a second window
# appeared, "none" when none did. Then opens the About box (Alt+H, A) and
# prints "about" and the first line of its text, or "no-about".
try_help_command() {
  local help_wait=$1
  QT_QPA_PLATFORM=xcb "$link" >>"$scratch/xvfb-app.log" 2>&1 &
  app_pid=$!
  local main
  main=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Tavrin$' | head -n 1)
  if [ -z "$main" ]; then
    echo "no-window"
    kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=
    return
  fi
  xdotool windowfocus --sync "$main"
  sleep 0.5
  xdotool key --clearmodifiers alt+h
  sleep 0.5
  xdotool key h
  # A help window that is merely slow must not pass for one that never comes:
  # without tavrin.hlp a late window would be taken for the About box below,
  # whose text check then fails.
  if wait_other_window "$main" "" "$help_wait"; then echo "opened"; else echo "none"; fi
  # The help window (if any) stays open; the About box is the next new window.
  local known
  known=$(other_windows "$main" | tr '\n' ' ')
  xdotool windowfocus --sync "$main"
  sleep 0.5
  xdotool key --clearmodifiers alt+h
  sleep 0.5
  xdotool key a
  if wait_other_window "$main" "$known" 150; then
    # No window manager gives the box the focus: give it, then copy its text,
    # trying again while the machine is too busy for the keys to land at once.
    local about text="" caption
    about=$(other_windows "$main" "$known" | head -n 1)
    caption=$(xdotool getwindowname "$about")
    if [ "$caption" = "バージョン情報" ]; then echo "about"; else echo "about captioned '$caption'"; fi
    for ((i = 0; i < 5; i++)); do
      xdotool windowfocus --sync "$about"
      sleep 0.3
      xdotool key Tab
      sleep 0.3
      xdotool key ctrl+a
      sleep 0.3
      xdotool key ctrl+c
      sleep 0.5
      text=$(QT_QPA_PLATFORM=xcb timeout 10 "$clipboard_tool" | head -n 1)
      [ -n "$text" ] && break
    done
    echo "$text"
  else
    echo "no-about"
  fi
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=
}

# Starts the installed program on the Xvfb display with the arguments given and
# prints "warned" when the box captioned "注意" comes up, "error" for one
# captioned "エラー", "quiet" when none has come 3 s after the main window,
# "no-window" without a main window.
# --all: a window must be the program's and have the name (xdotool's default
# takes either).
try_command_line() {
  QT_QPA_PLATFORM=xcb "$link" "$@" >>"$scratch/xvfb-app.log" 2>&1 &
  app_pid=$!
  local main answer=quiet
  main=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$app_pid" --name '^Tavrin$' | head -n 1)
  if [ -z "$main" ]; then
    answer=no-window
  elif box=$(timeout 3 xdotool search --all --sync --onlyvisible --pid "$app_pid" --name '^(注意|エラー)$' | head -n 1) &&
    [ -n "$box" ]; then
    answer=$([ "$(xdotool getwindowname "$box")" = 注意 ] && echo warned || echo error)
  fi
  echo "$answer"
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=
}

# The answers that need no display at all.
help_text=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 "$link" --help 2>&1)
[ $? -eq 0 ] && [[ "$help_text" == "Usage: tavrin "* ]] || fail "tavrin --help without a display gave: $help_text"
version_text=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$link" --version 2>&1)
[ $? -eq 0 ] && [[ "$version_text" == "Tavrin "* ]] || fail "tavrin --version without a display gave: $version_text"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$link" --no-such-option >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "tavrin --no-such-option ended with status $rc (wanted 2)"
no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 "$link" 2>&1)
rc=$?
[ "$rc" -eq 1 ] && [ "$no_display" = "tavrin: no display (DISPLAY or WAYLAND_DISPLAY is not set)" ] ||
  fail "tavrin without a display ended with status $rc and said: $no_display"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  fail "Xvfb and xdotool are needed for the help command check (see scripts/deps.sh)"
else
  if ! tavrin_start_xvfb "$scratch" 1024x768x24; then
    fail "Xvfb did not start"
  else
    readme_line=$(head -n 1 "$program_dir/Readme.txt" | tr -d '\r')
    result=$(try_help_command 150 | tr '\n' '|')
    [ "$result" = "opened|about|$readme_line|" ] ||
      fail "with tavrin.hlp and Readme.txt beside the program, help and About gave: $result (wanted: opened|about|$readme_line|)"

    mkdir "$scratch/files"
    : >"$scratch/files/empty.dat"
    result=$(try_command_line -style fusion "$scratch/files/empty.dat")
    [ "$result" = "warned" ] ||
      fail "tavrin -style fusion EMPTY-FILE gave: $result (wanted: warned, the zero-byte warning of the split page)"
    result=$(try_command_line "$scratch/files/does-not-exist.mp4")
    [ "$result" = "error" ] ||
      fail "tavrin MISSING-FILE gave: $result (wanted: error, the box naming the file)"
    odd=$(printf '%s/files/odd\377name.dat' "$scratch")
    printf 'some bytes' >"$odd"
    result=$(try_command_line "$odd")
    [ "$result" = "quiet" ] ||
      fail "tavrin FILE-NAMED-IN-NO-UTF-8 gave: $result (wanted: quiet, the file opened without a warning)"

    if [ -z "$installed" ]; then
      mv "$program_dir/tavrin.hlp" "$scratch/tavrin.hlp.away"
      result=$(try_help_command 50 | tr '\n' '|')
      [ "$result" = "none|about|$readme_line|" ] ||
        fail "without tavrin.hlp, help and About gave: $result (wanted: none|about|$readme_line|)"
      mv "$scratch/tavrin.hlp.away" "$program_dir/tavrin.hlp"
    fi
  fi
  [ "$failures" -eq 0 ] || cat "$scratch/xvfb-app.log" >&2 2>/dev/null
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed layout, start and help command: all checks passed"
