# Sourced by the test scripts: starts a private Xvfb display and a private
# Wine prefix for this run, and stops both on exit.
#   FROSTEL_WINE_DIR  where the prefix lives (default build/wine)

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

frostel_start_display() {
  if [ -n "${FROSTEL_XVFB_PID:-}" ]; then return 0; fi
  local fdfile
  fdfile=$(mktemp)
  xvfb_start "$fdfile" /dev/null 1280x1024x24
  local started=$?
  FROSTEL_XVFB_PID=$xvfb_pid
  rm -f "$fdfile"
  if [ "$started" -ne 0 ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export FROSTEL_XVFB_PID
}

frostel_start_wine() {
  local dir="${FROSTEL_WINE_DIR:-$PWD/build/wine}"
  export WINEPREFIX="$dir/prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$dir"
  mkdir -p "$dir"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  :
}

frostel_stop_all() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "${FROSTEL_XVFB_PID:-}" ]; then kill "$FROSTEL_XVFB_PID" 2>/dev/null || true; fi
}
