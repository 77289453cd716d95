# Sourced by the Windows root's scripts: a virtual display with openbox, fresh Wine prefixes, and
# small helpers. The display is left alone when DISPLAY is already set (tools/windows run).
export WINEDEBUG=${WINEDEBUG:--all}
wine_prefixes=()
display_pids=()
wm_pid=""

start_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local number=${ZANVI_DISPLAY_NUMBER:-77}
  Xvfb ":$number" -screen 0 "${ZANVI_SCREEN:-1600x1000x24}" -nolisten tcp >/dev/null 2>&1 &
  display_pids+=($!)
  export DISPLAY=":$number"
  local tries
  for tries in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  restart_wm
}

# A fresh window manager: openbox stops placing new windows after some sequences of resizes and
# closes sent from outside, so each program start gets one of its own.
restart_wm() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
}

stop_display() {
  end_wine
  local pid
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  wm_pid=""
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null; done
  display_pids=()
}

# new_prefix: ends the current Wine session and starts a fresh prefix.
new_prefix() {
  end_wine
  WINEPREFIX=$(mktemp -d /tmp/zanvi-wine.XXXXXX)
  export WINEPREFIX
  wine_prefixes+=("$WINEPREFIX")
  wine wineboot --init >/dev/null 2>&1
  # A crash ends the program, as on a machine without a debugger; Wine's own would wait for
  # someone at it.
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1
  wineserver -w
}

end_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    unset WINEPREFIX
  fi
}

listens() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# wait_for_port PORT SECONDS
wait_for_port() {
  local tries
  for tries in $(seq $(($2 * 10))); do
    listens "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The Windows path Wine gives a file of this machine.
windows_path() {
  local path
  path=$(readlink -f "$1")
  printf 'Z:%s' "${path//\//\\}"
}
