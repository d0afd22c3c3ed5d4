# shellcheck shell=bash
# Sourced by scripts/screenshot.sh and tests/install/check_install.sh: a
# virtual X screen of their own.

# tavrin_start_xvfb FOLDER SCREEN
#   Starts Xvfb with one screen of SCREEN (e.g. 1280x1024x24), not listening on
#   TCP; -displayfd lets it pick a free display number. Its log goes to
#   FOLDER/xvfb.log, the number it picked to FOLDER/display. Sets xvfb_pid to
#   the server's process (for the caller's cleanup) and exports DISPLAY. When
#   no number came within 10 s, prints the log to standard error and returns 1
#   with DISPLAY left as it was.
tavrin_start_xvfb() {
  local folder=$1 screen=$2 i
  exec 3>"$folder/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$folder/xvfb.log" 2>&1 &
  # shellcheck disable=SC2034  # the caller's cleanup ends it
  xvfb_pid=$!
  exec 3>&-
  for ((i = 0; i < 100; i++)); do
    [ -s "$folder/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$folder/display" ]; then
    cat "$folder/xvfb.log" >&2
    return 1
  fi
  DISPLAY=:$(head -n 1 "$folder/display")
  export DISPLAY
}
