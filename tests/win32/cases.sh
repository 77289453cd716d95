# Sourced by the Windows root's case scripts (program-cases, installer-cases): counted checks,
# the registry, and the program as a user drives it. start_app, shot and wait_exit use $out
# (logs and screenshots) and start_app starts zanvivpn.exe from $deploy.
passed=0 failed=0 skipped=0
current=""
begin() {
  current=$1
  echo "  case: $current"
}
# check DESCRIPTION COMMAND...: one expectation of the current case.
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "  failed: $current: $what"
  fi
}

internet_settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
run_once='HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce'
# reg_value KEY NAME: the value's data, or nothing.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
proxy_on() { test "$(reg_value "$internet_settings" ProxyEnable)" = 0x1; }
proxy_off() { test "$(reg_value "$internet_settings" ProxyEnable)" != 0x1; }
proxy_is_ours() { reg_value "$internet_settings" ProxyServer | grep -q '127.0.0.1:20808'; }
repair_entry() { test -n "$(reg_value "$run_once" ZanviVPN-ClearProxy)"; }
no_repair_entry() { test -z "$(reg_value "$run_once" ZanviVPN-ClearProxy)"; }

app_pid=""
app_window=""
# start_app NAME [ARGS]: zanvivpn.exe from the deployed folder, its DLL loads logged.
start_app() {
  local name=$1
  shift
  rm -f "$out/$name.exit"
  restart_wm
  (cd "$deploy" && WINEDEBUG=+loaddll wine zanvivpn.exe "$@" >"$out/$name.log" 2>&1; echo $? >"$out/$name.exit") &
  app_pid=$!
  app_window=""
  local tries
  for tries in $(seq 120); do
    app_window=$(xdotool search --onlyvisible --name 'Zanvi VPN' 2>/dev/null | head -n 1)
    [ -n "$app_window" ] && break
    sleep 0.5
  done
  [ -n "$app_window" ] || return 1
  sleep 3  # the first frame and the stores
  # The toolkit's first window of that name may be a passing one: the main window is the one
  # still there now.
  app_window=$(xdotool search --onlyvisible --name 'Zanvi VPN' 2>/dev/null | tail -n 1)
  [ -n "$app_window" ] || return 1
  xdotool windowactivate --sync "$app_window" >/dev/null 2>&1
  return 0
}
# Keys go to the focused window, as a user's do; Wine may replace the window's X11 twin (a
# dialog layer, a resize), so it is looked up again first.
key() {
  app_window=$(xdotool search --onlyvisible --name 'Zanvi VPN' 2>/dev/null | tail -n 1)
  xdotool windowactivate --sync "$app_window" >/dev/null 2>&1
  xdotool key "$@"
  sleep 0.6
}
shot() {
  import -window root "$out/$1.png"
}
wait_exit() {
  local tries
  for tries in $(seq "$(( $1 * 2 ))"); do
    [ -f "$out/$2.exit" ] && return 0
    sleep 0.5
  done
  return 1
}
process_running() {
  wine tasklist 2>/dev/null | tr -d '\r' | grep -qi "^$1"
}
# within SECONDS COMMAND...: true once COMMAND holds, polled every half second.
within() {
  local limit=$(( $1 * 2 )) tries
  shift
  for tries in $(seq "$limit"); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
