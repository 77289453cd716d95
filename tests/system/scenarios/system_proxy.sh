# The system proxy with the real dconf backend on the user's session bus: the host module
# switches it on and off and gives back the mode that was in force before; after a crash the
# next start and the autostart entry repair it; a proxy that points elsewhere is never touched.

ours="127.0.0.1:20808"
autostart_entry=/home/dave/.config/autostart/zanvivpn-clear-proxy.desktop

gs() {
  as_user dave gsettings "$@"
}

# What the setting means, quotes removed: "mode url", and with mode "manual" the three
# "host:port" (other modes do not use them).
proxy_state() {
  local mode line scheme
  mode=$(gs get org.gnome.system.proxy mode)
  line="$mode $(gs get org.gnome.system.proxy autoconfig-url)"
  if [ "$mode" = "'manual'" ]; then
    for scheme in http https socks; do
      line+=" $(gs get org.gnome.system.proxy.$scheme host):$(gs get org.gnome.system.proxy.$scheme port)"
    done
  fi
  tr -d "'" <<<"$line"
}

# set_proxy MODE URL HOST PORT: the user's own setting, for all three schemes.
set_proxy() {
  local scheme
  for scheme in http https socks; do
    gs set org.gnome.system.proxy.$scheme host "$3"
    gs set org.gnome.system.proxy.$scheme port "$4"
  done
  gs set org.gnome.system.proxy autoconfig-url "$2"
  gs set org.gnome.system.proxy mode "$1"
}

proxy_is() {
  [ "$(proxy_state)" = "$1" ]
}

# The user's settings before a connect, as "mode url host port".
previous_settings=(
  "none '' '' 0"
  "auto http://wpad.corp.example/proxy.pac '' 0"
  "manual '' 10.0.0.1 3128"
)

# Leaves the proxy on as a host killed while connected does.
crash_while_connected() {
  driver_open crashed dave
  expect_eq "$1: proxy on" ok "$(driver_say crashed proxy-on)"
  ct kill -KILL "$(driver_ct_pid crashed)"
  driver_close crashed
  expect_match "$1: the proxy is left on after kill -9" "manual" "$(proxy_state)"
  expect "$1: the autostart entry is left after kill -9" ct test -e "$autostart_entry"
}

scenario_system_proxy() {
  ct id dave >/dev/null 2>&1 || add_user dave || return 1
  start_session dave || { expect "a session bus for dave" false; return 1; }

  set_proxy auto http://wpad.corp.example/proxy.pac "" 0
  expect_eq "the setting lives in dconf" "'auto'" "$(as_user dave dconf read /system/proxy/mode)"

  local row mode url host port before
  for row in "${previous_settings[@]}"; do
    eval "set -- $row"
    mode=$1 url=$2 host=$3 port=$4
    set_proxy "$mode" "$url" "$host" "$port"
    before=$(proxy_state)
    driver_open toggle dave
    expect_eq "$mode: on" ok "$(driver_say toggle proxy-on)"
    expect_eq "$mode: the proxy points at the core" \
      "manual ${url} $ours $ours $ours" "$(proxy_state)"
    expect_match "$mode: the autostart entry repairs with the installed program" \
      'Exec="/opt/zanvivpn/zanvivpn" "--clear-stale-proxy"' "$(ct cat "$autostart_entry" 2>/dev/null)"
    expect_eq "$mode: off" ok "$(driver_say toggle proxy-off)"
    driver_close toggle
    expect_eq "$mode: the previous setting is back" "$before" "$(proxy_state)"
    expect "$mode: the autostart entry is gone" ct test ! -e "$autostart_entry"
  done

  # kill -9 while connected, then the next start of the program (headless, with its window
  # offscreen) puts back what was there.
  set_proxy auto http://wpad.corp.example/proxy.pac "" 0
  before=$(proxy_state)
  crash_while_connected "next start"
  DRIVER_ENV="QT_QPA_PLATFORM=offscreen" as_user dave /opt/zanvivpn/zanvivpn \
    >"$work/zanvivpn-start.log" 2>&1 &
  local started=$!
  expect "the next start repairs the proxy" wait_for 20 proxy_is "$before"
  expect "the next start removes the autostart entry" ct test ! -e "$autostart_entry"
  # and goes on to its window: the package brought every module the window loads.
  sleep 2
  expect "the program runs on after the repair" test -n "$(ct pgrep -u dave -x zanvivpn)"
  local pid
  for pid in $(ct pgrep -u dave -x zanvivpn); do
    ct kill -TERM "$pid"
  done
  wait "$started" 2>/dev/null

  # A start without any display repairs too, before it gives up on the window.
  crash_while_connected "no display"
  as_user dave /opt/zanvivpn/zanvivpn >>"$work/zanvivpn-start.log" 2>&1
  expect_eq "a start without a display repairs the proxy" "$before" "$(proxy_state)"
  expect "a start without a display removes the autostart entry" ct test ! -e "$autostart_entry"

  # The same through the autostart entry's own command, run as the desktop would.
  crash_while_connected "autostart"
  local exec_line
  exec_line=$(ct sed -n 's/^Exec=//p' "$autostart_entry" 2>/dev/null)
  expect "the autostart entry exists after the crash" test -n "$exec_line"
  as_user dave /bin/sh -c "$exec_line"
  expect_eq "the autostart command repairs the proxy" "$before" "$(proxy_state)"
  expect "the autostart command removes its entry" ct test ! -e "$autostart_entry"

  # A proxy pointing elsewhere is never touched: not by the repair at start, not by the
  # autostart command, not by switching off after the user changed it while connected.
  crash_while_connected "foreign"
  set_proxy manual "" 10.0.0.1 3128
  before=$(proxy_state)
  as_user dave /opt/zanvivpn/zanvivpn --clear-stale-proxy
  expect_eq "the autostart command leaves a foreign proxy" "$before" "$(proxy_state)"
  driver_open foreign dave
  expect_eq "the start's repair runs" ok "$(driver_say foreign repair)"
  expect_eq "the start's repair leaves a foreign proxy" "$before" "$(proxy_state)"
  set_proxy auto http://wpad.corp.example/proxy.pac "" 0
  expect_eq "on" ok "$(driver_say foreign proxy-on)"
  set_proxy manual "" 10.0.0.1 3128
  before=$(proxy_state)
  driver_say foreign proxy-off >/dev/null
  driver_close foreign
  expect_eq "switching off leaves a proxy the user changed meanwhile" "$before" "$(proxy_state)"
}
