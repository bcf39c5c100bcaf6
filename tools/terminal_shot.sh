#!/usr/bin/env bash
# Starts Lunavue in a real terminal client under X at the client's default size, sends
# keys as real key events, and saves a screenshot of the client's window.
#
#   tools/terminal_shot.sh CLIENT SHOT.png [STEP ...]
#
# CLIENT: xterm, xterm-sixel, xterm-cm (colour off, TERM from XTERM_TERM), urxvt, st,
# mlterm, kitty, tmux (in xterm), screen (in xterm). A STEP is an xdotool key name (Return, q, Escape, ctrl+q ...), "type:TEXT",
# or "wait:SECONDS" (the default pause between steps is half a second). The program is
# build/test/lunavue, run in build/test where its pages are; LUNAVUE_ARGS adds its
# arguments, and LUNAVUE_ENV variables for it (e.g. "LC_ALL=C COLORTERM=truecolor").
# Without a DISPLAY an Xvfb is started for the run. Needs: xvfb xdotool imagemagick and
# the client. The size the client gave the program is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
client=$1
shot=$(realpath -m "$2")
shift 2
folder=${LUNAVUE_FOLDER:-$PWD/build/test}
state=$(mktemp -d)
cleanup() {
  [ -n "${client_pid:-}" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for display in $(seq 70 99); do [ -e /tmp/.X11-unix/X$display ] || break; done
  Xvfb ":$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

# The program runs through a small script, so that it sees the size the client gave it.
cat >"$state/run" <<RUN
#!/bin/sh
cd '$folder'
stty size > '$state/size'
env ${LUNAVUE_ENV:-} ./lunavue ${LUNAVUE_ARGS:-}
echo \$? > '$state/exit-code'
sleep 30
RUN
chmod +x "$state/run"
case $client in
  xterm) command=(xterm -e "$state/run") class=XTerm ;;
  xterm-sixel) command=(xterm -ti vt340 -e "$state/run") class=XTerm ;;
  xterm-cm) command=(xterm -cm -tn "${XTERM_TERM:-xterm}" -e "$state/run") class=XTerm ;;  # colour mode off
  urxvt) command=(urxvt -e "$state/run") class=URxvt ;;
  st) command=(st -e "$state/run") class=st-256color ;;
  mlterm) command=(mlterm -e "$state/run") class=mlterm ;;
  kitty) command=(kitty "$state/run") class=kitty ;;
  tmux) command=(xterm -e tmux -L "shot$$" -f /dev/null new-session "$state/run") class=XTerm ;;
  screen) command=(xterm -e screen -q "$state/run") class=XTerm ;;
  *) echo "unknown client $client" >&2; exit 2 ;;
esac
"${command[@]}" >/dev/null 2>&1 &
client_pid=$!
window=$(xdotool search --sync --onlyvisible --class "$class" | head -n 1)
for _ in $(seq 50); do [ -s "$state/size" ] && break; sleep 0.1; done
echo "$client: the program got $(cat "$state/size" 2>/dev/null || echo '(no size)') (rows columns)"
sleep 1
xdotool windowfocus "$window" 2>/dev/null || true
for step in "$@"; do
  case $step in
    wait:*) sleep "${step#wait:}" ;;
    type:*) xdotool type --delay 50 "${step#type:}"; sleep 0.5 ;;
    *) xdotool key "$step"; sleep 0.5 ;;
  esac
done
sleep 0.5
import -window "$window" "$shot"
[ -s "$state/exit-code" ] && echo "$client: the program ended with $(cat "$state/exit-code")"
[ "$client" = tmux ] && tmux -L "shot$$" kill-server 2>/dev/null || true
echo "$client: $shot"
