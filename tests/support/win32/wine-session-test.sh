#!/usr/bin/env bash
# A session whose X server has gone leaves its persistent Wine server behind,
# holding the prefix's lock; the next start must still bring up a working
# session.
#
#   wine-session-test.sh DIR     DIR as for wine-session.sh; ends with no session
set -euo pipefail
session=$(dirname "$0")/wine-session.sh
dir=$(mkdir -p "$1" && cd "$1" && pwd)

# The Wine server of the prefix: it works in a folder named after the
# prefix's device and inode.
prefix_server() {
  local name p
  name=$(printf 'server-%x-%x' "0x$(stat -c %D "$dir/prefix")" "$(stat -c %i "$dir/prefix")")
  for p in $(pgrep -x 'wineserver(64)?'); do
    case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$name") echo "$p" ;; esac
  done
}

"$session" stop "$dir"
"$session" start "$dir" >/dev/null
xvfb=$(sed -n 's/^# xvfb //p' "$dir/session.env")
[ -n "$xvfb" ] || { echo "no X server recorded in $dir/session.env" >&2; exit 1; }
server=$(prefix_server)
[ -n "$server" ] || { echo "the session runs no Wine server of its prefix" >&2; exit 1; }

# The run is cut off: its X server goes, the Wine server stays.
kill -KILL "$xvfb"
for _ in $(seq 100); do kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$xvfb" 2>/dev/null; then echo "the X server $xvfb did not end" >&2; exit 1; fi
kill -0 "$server" 2>/dev/null || {
  echo "the Wine server $server did not outlive its X server: nothing to take over" >&2
  exit 1
}

status=0
"$session" start "$dir" >/dev/null || status=$?
if [ "$status" -ne 0 ]; then
  echo "a start after the lost X server failed ($status)" >&2
  exit 1
fi
# A program runs in the new session and its exit code comes back.
status=0
"$session" run "$dir" wine cmd /c exit 7 || status=$?
"$session" stop "$dir"
if kill -0 "$server" 2>/dev/null; then
  echo "the old Wine server $server still runs" >&2
  exit 1
fi
if [ "$status" -ne 7 ]; then
  echo "a program in the new session exited with $status, not 7" >&2
  exit 1
fi
echo "a session after a lost X server: started, ran a program, stopped"
