#!/usr/bin/env bash
# The installed package with the real XScreenSaver daemon, set up the way
# README.md says, on a display of its own:
#   ~/.xscreensaver with the README's lines (programs:, mode: one,
#     selected: 0); xscreensaver-command -activate starts frostel -root and
#     a capture of the screen shows the snowfall over its default background;
#     -deactivate stops it and the daemon logs no "exited abnormally";
#   xscreensaver-settings: Frostel's settings page (Settings...) is measured
#     with xwininfo and must fit a 768-pixel screen with room to spare
#     (at most 600 pixels tall); a capture of it is left in SCRATCH_DIR.
# XScreenSaver runs no hacks as root, so as root it runs as nobody.
#   xscreensaver_test.sh SCRATCH_DIR
set -uo pipefail
source "$(dirname "$0")/../../scripts/xvfb.sh"
source "$(dirname "$0")/../support/wait.sh"
scratch=$1
rm -rf "$scratch"
mkdir -p "$scratch"
fail=0
failed() {
  echo "FAIL: $*"
  fail=1
}
for program in xscreensaver xscreensaver-command xscreensaver-settings xdotool xwininfo xwd convert Xvfb; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is missing (scripts/setup.sh test)"; exit 1; }
done
[ -x /usr/libexec/xscreensaver/frostel ] && [ -f /usr/share/xscreensaver/config/frostel.xml ] ||
  { echo "FAIL: frostel is not installed where XScreenSaver looks"; exit 1; }

# The user's home, and how to run as the user. As root the home is made
# under /tmp: nobody may not pass through the folders above the scratch
# folder (a checkout in a private folder), and XScreenSaver would then read
# no ~/.xscreensaver and run its own choice of hack.
home=$scratch/home
own_home=
as_user=(env)
if [ "$(id -u)" -eq 0 ]; then
  own_home=$(mktemp -d /tmp/frostel-xscreensaver-home.XXXXXX) || { echo "FAIL: no home for nobody"; exit 1; }
  home=$own_home
  chown nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env)
else
  mkdir -p "$home"
fi

xvfb_pid=
daemon=
settings=
cleanup() {
  [ -n "$settings" ] && kill "$settings" 2>/dev/null
  [ -n "$daemon" ] && kill "$daemon" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$own_home" ] && rm -rf "$own_home"
}
trap cleanup EXIT
xvfb_start "$scratch/display" /dev/null 1280x1024x24 || { echo "FAIL: Xvfb did not start"; exit 1; }
user=("${as_user[@]}" HOME="$home" DISPLAY="$DISPLAY" PATH="$PATH")

# README.md, "Making Frostel the hack that runs": the programs line, then
# mode and selected.
"${user[@]}" sh -c 'cat >"$HOME/.xscreensaver"' <<'EOF'
mode:         one
selected:     0
programs:                                                   \
  GL:                         frostel -root               \n\

EOF
"${user[@]}" test -r "$home/.xscreensaver" || failed "the user cannot read ~/.xscreensaver in $home"

# The daemon answers once it has started, which takes seconds on a loaded
# machine: up to 60 s. In a few full test runs it ended quietly right after
# it started ("running in process N", then nothing); a daemon that ends
# before it answers is started again, twice at most, and how it ended goes
# into its log.
daemon_answers() { "${user[@]}" xscreensaver-command -time >/dev/null 2>&1; }
daemon_answers_or_ended() { daemon_answers || ! kill -0 "$daemon" 2>/dev/null; }
answered=0
for start in 1 2 3; do
  "${user[@]}" xscreensaver -no-splash -verbose </dev/null >>"$scratch/xscreensaver.log" 2>&1 &
  daemon=$!
  wait_until 60 daemon_answers_or_ended && daemon_answers && answered=1
  [ $answered -eq 1 ] && break
  kill -0 "$daemon" 2>/dev/null && break
  wait "$daemon"
  echo "test: the daemon ended with status $? before it answered (start $start)" >>"$scratch/xscreensaver.log"
  daemon=
done
[ $answered -eq 1 ] || failed "the daemon did not answer xscreensaver-command ($(grep "^test:" "$scratch/xscreensaver.log" | tr '\n' ' '))"
# -activate waits a few seconds for the daemon's reply, which a loaded
# machine can miss: asked again (blanking twice is harmless), its answers
# kept for the failure message.
activates() { "${user[@]}" xscreensaver-command -activate >>"$scratch/activate.log" 2>&1; }
activated=0
wait_poll=1 wait_until 30 activates && activated=1
[ $activated -eq 1 ] || failed "xscreensaver-command -activate ($(tr '\n' ' ' <"$scratch/activate.log"))"
# The default background (0.8, 0.9, 1.0) fills most of the screen, and
# flakes are drawn over it (pixels of other colours, not all black).
snowfall_shown() {
  share=$(convert "$1" -fuzz 3% -fill white -opaque '#cce5ff' -fill black +opaque white -format '%[fx:mean]' info: 2>/dev/null)
  awk -v s="${share:-0}" 'BEGIN { exit !(s >= 0.5 && s <= 0.995) }'
}
shown=0
wait_poll=0.5 capture_until "$scratch/activated.png" 30 snowfall_shown && shown=1
grep -q 'forked "frostel --root"' "$scratch/xscreensaver.log" || failed "the daemon did not start frostel -root"
[ $shown -eq 1 ] && echo "ok: the snowfall fills the screen (background share $share)" ||
  failed "no snowfall on the screen (background share ${share:-none}; $scratch/activated.png)"
"${user[@]}" xscreensaver-command -deactivate >/dev/null 2>&1 || failed "xscreensaver-command -deactivate"
hack=$(sed -n 's/.*forked "frostel --root" in pid \([0-9]*\).*/\1/p' "$scratch/xscreensaver.log" | head -n1)
[ -n "$hack" ] && wait_exit "$hack" 10
# A check that nothing happens (no abnormal end logged late): a fixed time.
sleep 1
if grep -q 'abnormally' "$scratch/xscreensaver.log"; then
  grep 'abnormally' "$scratch/xscreensaver.log"
  failed "XScreenSaver logs an abnormal end"
else
  echo "ok: stopping the hack logs no abnormal end"
fi

# The daemon fades the screen back in; a click during the fade is its own.
wait_for_line "$scratch/xscreensaver.log" 'unfading done' 10

# The settings window, its Frostel page opened with the Settings... button
# (right of Preview, 116 pixels above the window's bottom on this screen).
"${user[@]}" xscreensaver-settings >"$scratch/settings.log" 2>&1 &
settings=$!
settings_title='XScreenSaver: Frostel Settings'
main=$(wait_for_window "$settings_title" 20)
# The settings page: a second window of that title.
page_shown() {
  local window
  for window in $(xdotool search --onlyvisible --name "^$settings_title\$" 2>/dev/null); do
    [ "$window" != "$main" ] && page=$window
  done
  [ -n "$page" ]
}
page=
if [ -n "$main" ]; then
  # A moment for the window to take clicks: nothing on the screen tells
  # when (its preview keeps drawing), so a fixed time.
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + WIDTH * 982 / 1280)) $((Y + HEIGHT - 116)) click 1
  wait_poll=0.2 wait_until 20 page_shown
else
  failed "xscreensaver-settings shows no window with Frostel selected"
fi
if [ -n "$page" ]; then
  # A moment for the page to take its size: a fixed time, as above.
  sleep 1
  height=$(xwininfo -id "$page" | awk '/^ *Height:/ {print $2}')
  width=$(xwininfo -id "$page" | awk '/^ *Width:/ {print $2}')
  echo "Frostel's settings page: ${width} x ${height} pixels"
  [ -n "$height" ] && [ "$height" -le 600 ] && echo "ok: the settings page fits in 600 pixels" ||
    failed "the settings page is ${height:-?} pixels tall (at most 600)"
  # Without a window manager it may be placed off the screen: moved to the
  # corner for its picture.
  xdotool windowmove "$page" 0 0
  sleep 1
  xwd -id "$page" -silent | convert xwd:- "$scratch/settings-page.png" 2>/dev/null ||
    echo "(no picture of the settings page)"
else
  xwd -root -silent | convert xwd:- "$scratch/settings.png" 2>/dev/null
  failed "Settings... opened no Frostel settings page ($scratch/settings.png)"
fi

[ $fail -eq 0 ] && echo PASS
exit $fail
