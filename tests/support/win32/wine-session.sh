#!/usr/bin/env bash
# A Wine session for the Windows programs and their tests: an X server of its
# own (Xvfb, no window manager), a Wine prefix kept in a state directory, and a
# Russian locale, so Wine's ANSI code page is 1251 as on a Russian Windows (or
# the locale WINE_SESSION_LANG names, for a Windows of another language).
#
#   wine-session.sh start DIR        starts the session (once; a second start
#                                    reuses it) and prints its environment as
#                                    shell assignments:  eval "$(... start DIR)"
#   wine-session.sh env DIR          prints the environment of a running session
#   wine-session.sh run DIR CMD...   runs CMD in the session; "run DIR prog.exe"
#                                    runs the program under wine. Where no
#                                    session runs, one is started for CMD alone
#                                    and stopped after it. The exit code is CMD's
#   wine-session.sh stop DIR         ends the session's Wine server and X server
#
# DIR holds the prefix (DIR/prefix, made once with wineboot, ~700 MB, ~16 s) and
# the running session's state (DIR/session.env). The session:
#   - Xvfb on a free display with -noreset, so the keyboard layouts set with
#     setxkbmap (us,ru) hold for every later client;
#   - WINEDLLOVERRIDES="mscoree,mshtml=" so no Mono or Gecko dialog appears;
#   - HKCU\Software\Wine\X11 Driver Managed=N: without a window manager Wine
#     then moves the X focus itself on every activation;
#   - LANG=ru_RU.UTF-8 (WINE_SESSION_LANG), generated first where the system
#     lacks it (as root);
#   - with WINE_SESSION_FONTS=wine, Wine's own fonts (Debian's fonts-wine) in
#     the prefix's Fonts folder, for the faces and code pages of Windows (the
#     end-to-end sessions); else every face is the host's Liberation Sans, in
#     whose metrics the widget tests' expectations were measured (a dense
#     picture comes out one pixel taller in Wine's);
#   - a persistent wineserver, so each program starts without waiting for one;
#     one left behind by a session whose X server has gone is ended first.
# WINE_SESSION_DPI (default 96) sets the screen density Wine reports
# (HKCU\Control Panel\Desktop LogPixels), applied when the session starts.
# WINE_SESSION_SCREEN (default 1280x1024x24) sets the X screen.
# WINE_SESSION_ARCH (default win64) is the prefix's kind: win64 runs 64- and
# 32-bit programs (the latter with Debian's wine32), win32 is a 32-bit Windows.
# A prefix of another kind, or a win64 prefix made before wine32 was installed
# (whose 32-bit programs fail with "could not load kernel32.dll"), is made anew.
set -euo pipefail

usage() {
  sed -n "2,/^set -euo/p" "$0" >&2
  exit 2
}

[ $# -ge 2 ] || usage
command=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
envfile=$dir/session.env

lang=${WINE_SESSION_LANG:-ru_RU.UTF-8}

ensure_locale() {
  if locale -a 2>/dev/null | grep -qix "${lang%%.*}\.utf-\?8"; then return; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "wine-session.sh: no $lang locale; generate it as root (locale-gen)" >&2
    return
  fi
  sed -i "s/^# *\($lang UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$lang UTF-8" /etc/locale.gen || echo "$lang UTF-8" >>/etc/locale.gen
  locale-gen >/dev/null
}

running() {
  [ -f "$envfile" ] || return 1
  local pid
  pid=$(sed -n 's/^# xvfb //p' "$envfile")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

print_env() {
  grep -v '^#' "$envfile"
}

# Whether the prefix is of the kind asked for, with the 32-bit system folder
# a 64-bit prefix has where 32-bit Wine is installed.
prefix_fits() {
  local kind=win64
  grep -q '^#arch=win32' "$WINEPREFIX/system.reg" 2>/dev/null && kind=win32
  [ "$kind" = "$WINEARCH" ] || return 1
  if [ "$kind" = win64 ] && [ -x /usr/lib/wine/wine ]; then
    [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] || return 1
  fi
}

start() {
  if running; then
    print_env
    return
  fi
  ensure_locale
  export WINEPREFIX=$dir/prefix
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEARCH=${WINE_SESSION_ARCH:-win64}
  export LANG=$lang
  unset LC_ALL LANGUAGE

  # A persistent Wine server of this prefix outlives a session whose X server
  # has gone (an interrupted run) and holds the prefix's lock, so that no new
  # server could start: it is ended, and whatever still runs on it.
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 9>&- 2>/dev/null || true
    wineserver -w 9>&- 2>/dev/null || true
  fi
  rm -f "$envfile"

  # Xvfb picks a free display itself and writes its number to the pipe.
  local fifo=$dir/display.fifo
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${WINE_SESSION_SCREEN:-1280x1024x24}" \
    3>"$fifo" >"$dir/xvfb.log" 2>&1 9>&- &
  xvfb=$!
  # A start that fails on the way leaves no X server behind.
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  local number
  read -r -t 20 number <"$fifo" || {
    echo "wine-session.sh: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  }
  rm -f "$fifo"
  export DISPLAY=:$number
  # The Russian group held by the server: xdotool need not remap keys.
  setxkbmap -layout us,ru -option grp:alt_shift_toggle 2>/dev/null || true

  # The registry is written when the Wine server ends; the system folder
  # tells a made prefix at once.
  local made=$WINEPREFIX/drive_c/windows/system32/kernel32.dll
  if [ -f "$made" ] && ! prefix_fits; then
    echo "wine-session.sh: $WINEPREFIX is no $WINEARCH prefix for this Wine; making it anew" >&2
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$made" ]; then
    # Its exit status says nothing useful.
    wineboot -i >"$dir/wineboot.log" 2>&1 9>&- || true
    if [ ! -f "$made" ]; then
      echo "wine-session.sh: wineboot made no prefix in $WINEPREFIX" >&2
      cat "$dir/wineboot.log" >&2
      kill "$xvfb" 2>/dev/null || true
      exit 1
    fi
    # Its Wine server lingers a few seconds; the session's own follows it.
    wineserver -w
  fi
  # Debian's Wine loads none of its own fonts from its data folder, so that
  # "MS Sans Serif", Tahoma and Marlett are all the host's Liberation Sans;
  # asked for, they go into the prefix's Fonts folder, where Windows keeps its
  # fonts, and each code page then has its own cuts, as on Windows.
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  if [ "${WINE_SESSION_FONTS:-}" = wine ] && [ -d /usr/share/wine/fonts ] &&
    [ ! -f "$fonts/sserife.fon" ]; then
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/* "$fonts/"
  fi
  # Programs started from here must not hold the lock (fd 9) open.
  if ! wineserver -p >"$dir/wineserver.log" 2>&1 9>&-; then
    echo "wine-session.sh: the Wine server did not start" >&2
    cat "$dir/wineserver.log" >&2
    kill "$xvfb" 2>/dev/null || true
    exit 1
  fi
  # These also bring up Wine's services, whose output must not be a client's.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 9>&-
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "${WINE_SESSION_DPI:-96}" /f >/dev/null 2>&1 9>&-

  {
    echo "# xvfb $xvfb"
    echo "DISPLAY=$DISPLAY"
    echo "WINEPREFIX=$WINEPREFIX"
    echo "WINEDLLOVERRIDES=\"$WINEDLLOVERRIDES\""
    echo "WINEDEBUG=$WINEDEBUG"
    echo "LANG=$LANG"
    echo "WINEARCH=$WINEARCH"
    echo "export DISPLAY WINEPREFIX WINEDLLOVERRIDES WINEDEBUG LANG WINEARCH"
  } >"$envfile.new"
  mv "$envfile.new" "$envfile"
  trap - EXIT
  print_env
}

stop() {
  [ -f "$envfile" ] || return 0
  local pid
  pid=$(sed -n 's/^# xvfb //p' "$envfile")
  (
    set +u
    eval "$(print_env)"
    wineserver -k 2>/dev/null || true
  )
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -f "$envfile"
}

case "$command" in
  start | run)
    # One start at a time: ctest may run several programs of one session.
    exec 9>"$dir/session.lock"
    flock 9
    temporary=0
    running || temporary=1
    start >/dev/null
    flock -u 9
    if [ "$command" = start ]; then
      print_env
      exit 0
    fi
    [ $# -ge 1 ] || usage
    eval "$(print_env)"
    unset LC_ALL LANGUAGE
    case "$1" in
      *.exe | *.EXE) set -- wine "$@" ;;
    esac
    # A session started for this one command ends with it.
    if [ "$temporary" = 0 ]; then exec "$@" 9>&-; fi
    trap 'stop; exit 143' TERM INT
    status=0
    "$@" 9>&- || status=$?
    trap - TERM INT
    flock 9
    stop
    exit "$status"
    ;;
  env)
    running || {
      echo "wine-session.sh: no session in $dir" >&2
      exit 1
    }
    print_env
    ;;
  stop)
    exec 9>"$dir/session.lock"
    flock 9
    stop
    ;;
  *) usage ;;
esac
