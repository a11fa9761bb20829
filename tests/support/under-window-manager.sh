#!/usr/bin/env bash
# Runs a command in a virtual X display of its own with a window manager
# (openbox), as a user meets the programs: real windows that are placed,
# activated, focused and dragged by the window manager. The display number is
# the first free one (Xvfb tells it); the display and the window manager end
# with the command, whose exit status is returned.
set -u
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "under-window-manager: Xvfb and openbox are needed (scripts/deps.sh installs them)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'kill "$wm" "$xvfb" 2>/dev/null; wait "$wm" "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# -displayfd picks a free display and writes its number once the server listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 600); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "under-window-manager: Xvfb did not tell its display within 600 looks of 0.1 s" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
# openbox with a configuration of its own (no user settings) and no session.
# It is ready once it owns the screen's manager selection; on a machine under
# load it can fail to reach a display that has just started, so it is started
# again (a few times) when it ends before that.
wm=
for _ in 1 2 3 4 5; do
  HOME="$work" XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 1 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break 2; fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "under-window-manager: openbox did not own the screen within 600 looks of 0.1 s, five times" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi
export QT_QPA_PLATFORM=xcb
"$@"
