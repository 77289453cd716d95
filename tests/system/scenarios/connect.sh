# A real connection in proxy mode: the package's own core, started by the installed host as
# an unprivileged user, carries a request through the bench's VPN server to a web site that
# only that server reaches. The server is the same core with one vless inbound, in a network
# namespace of its own joined to the container by a veth pair; no side has a default route.

server_ns="zanvi-server-$$"
server_ip=10.231.0.1
client_ip=10.231.0.2
# A public-looking address (TEST-NET-3): the client's configuration sends private ones direct.
site_ip=203.0.113.80
site_text="zanvi-bench-site-$$"
vless_id=6c1f3c3e-2b5d-4c8e-9a51-1e7f0c9d4b21
link="vless://$vless_id@$server_ip:443?type=tcp&security=none#bench"
core_missing_text="/opt/zanvivpn/zanvivpn-core не найден рядом с приложением — переустановите пакет zanvivpn."
core_not_executable_text="/opt/zanvivpn/zanvivpn-core рядом с приложением не запускается: у файла нет права на запуск — переустановите пакет zanvivpn."

# The veth pair's ends: the server's in its namespace, the client's in the container.
rig_server_end="zs$$"
rig_client_end="zc$$"

# The server's side: its namespace, the veth pair, the site's address, the core and the site.
start_server() {
  start_rig || return 1
  cat >"$work/server.json" <<JSON
{
  "log": {"level": "info"},
  "inbounds": [{"type": "vless", "tag": "vless-in", "listen": "$server_ip", "listen_port": 443,
                "users": [{"name": "bench", "uuid": "$vless_id"}]}],
  "outbounds": [{"type": "direct", "tag": "direct"}]
}
JSON
  start_server_core || return 1
  wait_for 10 server_listens "$server_ip:443" "$site_ip:80"
}

# The namespace, the veth pair with the server's and the container's /30 addresses, and the
# site on its own address in the server's namespace.
start_rig() {
  ip netns add "$server_ns" || return 1
  ip link add "$rig_server_end" type veth peer name "$rig_client_end" || return 1
  ip link set "$rig_server_end" netns "$server_ns" &&
    ip link set "$rig_client_end" netns "$ct_pid" || return 1
  ip -n "$server_ns" link set lo up &&
    ip -n "$server_ns" addr add "$server_ip/30" dev "$rig_server_end" &&
    ip -n "$server_ns" addr add "$site_ip/32" dev lo &&
    ip -n "$server_ns" link set "$rig_server_end" up || return 1
  nsenter -t "$ct_pid" -n ip addr add "$client_ip/30" dev "$rig_client_end" &&
    nsenter -t "$ct_pid" -n ip link set "$rig_client_end" up || return 1
  ip netns exec "$server_ns" "$payload/http_target" "$site_ip" 80 "$site_text" \
    >"$work/site.log" 2>&1 &
  server_jobs=$!
}

# The server core with $work/server.json: the package's own program, taken from the package.
start_server_core() {
  dpkg-deb --fsys-tarfile "$payload/zanvivpn.deb" | tar -xOf - ./opt/zanvivpn/sing-box \
    >"$work/server-core" && chmod 0755 "$work/server-core" || return 1
  mkdir -p "$work/server-data"
  ip netns exec "$server_ns" "$work/server-core" run --disable-color -c "$work/server.json" \
    -D "$work/server-data" >"$work/server-core.log" 2>&1 &
  server_jobs+=" $!"
}

# server_listens ADDRESS:PORT...: every one has a listener in the server's namespace.
server_listens() {
  local sockets socket
  sockets=$(ip netns exec "$server_ns" ss -Htln 2>/dev/null)
  for socket in "$@"; do
    [[ $sockets == *"$socket "* ]] || return 1
  done
}

stop_server() {
  [ -n "$(ip netns list 2>/dev/null | awk -v ns="$server_ns" '$1 == ns')" ] || return 0
  local pid
  for pid in $(ip netns pids "$server_ns" 2>/dev/null); do
    kill -KILL "$pid" 2>/dev/null
  done
  # Reaped here, so that the shell does not report them as killed.
  for pid in ${server_jobs:-}; do
    wait "$pid" 2>/dev/null
  done
  # Deleting the namespace takes the veth pair away, the container's end with it.
  ip netns del "$server_ns"
}

# fetch USER VIA: the site's answer body as USER, through the proxy at VIA ("direct" for none),
# with a plain HTTP request from bash (the container has no web client of its own).
fetch() {
  local request="GET http://$site_ip/ HTTP/1.0\r\nHost: $site_ip\r\n\r\n" target=127.0.0.1/20808
  if [ "$2" = direct ]; then
    request="GET / HTTP/1.0\r\nHost: $site_ip\r\n\r\n" target=$site_ip/80
  fi
  as_user "$1" timeout 15 bash -c "exec 3<>/dev/tcp/$target && printf '$request' >&3 && cat <&3" \
    2>/dev/null | tr -d '\r' | sed '1,/^$/d'
}

# The user's system proxy: "none", or "manual HOST:PORT" (its HTTP setting).
proxy_of() {
  local mode
  mode=$(as_user "$1" gsettings get org.gnome.system.proxy mode | tr -d "'")
  if [ "$mode" = manual ]; then
    mode+=" $(as_user "$1" gsettings get org.gnome.system.proxy.http host | tr -d "'")"
    mode+=":$(as_user "$1" gsettings get org.gnome.system.proxy.http port)"
  fi
  echo "$mode"
}

proxy_core_pids() {
  ct pgrep -u "$1" -f '^/opt/zanvivpn/zanvivpn-core '
}

no_proxy_core() {
  [ -z "$(proxy_core_pids "$1")" ]
}

scenario_proxy_connect() {
  local user=erin
  # The package's core is the real one; a package made without it cannot connect.
  local says
  says=$(ct /opt/zanvivpn/zanvivpn-core version 2>&1 | head -n 1)
  expect_match "the package's zanvivpn-core is sing-box (${core_reason:-})" "sing-box version" \
    "$says" || return 1

  expect "the bench's VPN server and site start" start_server || {
    tail -n 20 "$work/server-core.log" "$work/site.log" >&2
    return 1
  }
  expect_eq "no default route in the container" "" "$(nsenter -t "$ct_pid" -n ip route show default)"
  expect_eq "the site is out of the container's reach without the VPN" "" "$(fetch root direct)"

  ct id "$user" >/dev/null 2>&1 || add_user "$user" || return 1
  start_session "$user" || { expect "a session bus for $user" false; return 1; }
  as_user "$user" gsettings set org.gnome.system.proxy mode none

  # The configuration from the package's command line, as the app builds it from the link.
  as_user "$user" zanvivpn-cli config "$link" >"$payload/bench-config.json"
  expect "zanvivpn-cli on the user's PATH writes the configuration" test -s "$payload/bench-config.json"

  driver_open connect "$user"
  expect_eq "connect as $user" ok "$(driver_say connect 'connect /bench/bench-config.json')"
  expect "the proxy core runs as $user" test -n "$(proxy_core_pids "$user")"
  expect_eq "the system proxy points at the core" "manual 127.0.0.1:20808" "$(proxy_of "$user")"
  expect_eq "the site answers through the VPN" "$site_text" "$(fetch "$user" proxy)"
  expect_match "the site saw the request come from the server's side" "GET / HTTP/" \
    "$(grep -v "^$client_ip " "$work/site.log")"
  local stats
  stats=$(driver_say connect stats)
  expect "the core's control API counts the traffic ($stats)" \
    awk -v s="$stats" 'BEGIN { split(s, f, /[ =]/); exit !(f[1] == "up" && f[2] > 0 && f[4] > 0) }'
  expect_eq "disconnect" ok "$(driver_say connect disconnect)"
  expect "the proxy core has ended" wait_for 10 no_proxy_core "$user"
  expect_eq "the system proxy is off again" "none" "$(proxy_of "$user")"
  expect_eq "nothing answers on the proxy port" "" "$(fetch "$user" proxy)"

  # A core the user took away or made unrunnable is named with its full path.
  ct chmod 0644 /opt/zanvivpn/zanvivpn-core
  expect_eq "a core without execute bits" "failure core_start_failed: $core_not_executable_text" \
    "$(driver_say connect 'connect /bench/bench-config.json')"
  ct mv /opt/zanvivpn/zanvivpn-core /opt/zanvivpn/zanvivpn-core.away
  expect_eq "a removed core" "failure core_start_failed: $core_missing_text" \
    "$(driver_say connect 'connect /bench/bench-config.json')"
  ct mv /opt/zanvivpn/zanvivpn-core.away /opt/zanvivpn/zanvivpn-core
  ct chmod 0755 /opt/zanvivpn/zanvivpn-core
  expect_eq "the system proxy stayed off" "none" "$(proxy_of "$user")"
  driver_close connect
  stop_server
}
