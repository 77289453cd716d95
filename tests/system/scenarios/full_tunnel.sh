# Full-tunnel mode for real: the installed service starts the package's sing-box with the
# shipped sing-box-tun.json, the user's proxy core holds the connection to the bench's VPN
# server, and a second user's plain programs, told nothing of any proxy, go through the
# tunnel. A capture on the server's side of the veth pair counts what would leak.
#
# The container's network is what a machine has: a default route (here via the veth pair
# into the server's namespace, which itself has no route anywhere else, so nothing leaves
# the machine) and resolvers on that direct path, one behind the default and one on the link.
# The TUN takes the machine's default route over; a narrower route of the machine's own is kept
# direct by the core's design (except for DNS), so the server and the site sit on addresses
# reached only through the default.

tunnel_server_ip=198.51.100.1
tunnel_server_ip6=2001:db8:51::1
tunnel_resolver_ip=198.51.100.53
tunnel_site_ip6=2001:db8:80::80
# The engine's configuration asks DNS over HTTPS of this address; in the rig it is the
# server's namespace's own, where the bench's DNS answers the site's name.
tunnel_dns_ip=1.1.1.1
site_name=site.bench.test
rig_ip6_server=fd31:7a::1
rig_ip6_client=fd31:7a::2
ss_password=zanvi-bench-ss-password
tunnel_vless_link="vless://$vless_id@$tunnel_server_ip:443?type=tcp&security=none#tunnel"
tunnel_ss_link="ss://$(printf 'aes-128-gcm:%s' "$ss_password" | base64 -w0)@$tunnel_server_ip:8388#tunnel-ss"
core_died_text="Ядро Zanvi VPN неожиданно завершилось (код "
service_gone_text="Служба Zanvi VPN перестала отвечать — режим «весь трафик» отключён."

# The rig for the tunnel: the server with a vless and a shadowsocks inbound on public-looking
# addresses, the site on IPv4 and IPv6, the container's default routes into the server's
# namespace, and the capture of everything that would reach the site or the resolver directly.
start_tunnel_rig() {
  start_rig || return 1
  local address
  for address in "$tunnel_server_ip/32" "$tunnel_resolver_ip/32" "$tunnel_dns_ip/32"; do
    ip -n "$server_ns" addr add "$address" dev lo || return 1
  done
  for address in "$tunnel_server_ip6/128" "$tunnel_site_ip6/128"; do
    ip -n "$server_ns" addr add "$address" dev lo nodad || return 1
  done
  ip -n "$server_ns" addr add "$rig_ip6_server/64" dev "$rig_server_end" nodad || return 1
  nsenter -t "$ct_pid" -n ip addr add "$rig_ip6_client/64" dev "$rig_client_end" nodad &&
    nsenter -t "$ct_pid" -n ip route add default via "$server_ip" &&
    nsenter -t "$ct_pid" -n ip -6 route add default via "$rig_ip6_server" || return 1
  ip netns exec "$server_ns" "$payload/http_target" "$tunnel_site_ip6" 80 "$site_text" \
    >>"$work/site.log" 2>&1 &
  server_jobs+=" $!"
  # The DNS server's certificate, which the container trusts for the length of the run (its
  # root is a volatile overlay).
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
    -subj /CN=zanvi-bench-dns -addext "subjectAltName=IP:$tunnel_dns_ip" \
    -keyout "$work/dns.key" -out "$payload/dns.pem" >"$work/openssl.log" 2>&1 || return 1
  ct_sh "mkdir -p /etc/ssl/certs && cat /bench/dns.pem >>/etc/ssl/certs/ca-certificates.crt" ||
    return 1
  ip netns exec "$server_ns" python3 "$here/dns_over_https_target.py" "$tunnel_dns_ip" \
    "$payload/dns.pem" "$work/dns.key" "$site_name" "$site_ip" >"$work/dns.log" 2>&1 &
  server_jobs+=" $!"
  # The server's own requests leave from its public address, which the site reports back.
  cat >"$work/server.json" <<JSON
{
  "log": {"level": "info"},
  "inbounds": [
    {"type": "vless", "tag": "vless-in", "listen": "$tunnel_server_ip", "listen_port": 443,
     "users": [{"name": "bench", "uuid": "$vless_id"}]},
    {"type": "shadowsocks", "tag": "ss-in", "listen": "$tunnel_server_ip", "listen_port": 8388,
     "method": "aes-128-gcm", "password": "$ss_password"}
  ],
  "outbounds": [{"type": "direct", "tag": "direct", "inet4_bind_address": "$tunnel_server_ip",
                 "inet6_bind_address": "$tunnel_server_ip6"}]
}
JSON
  start_server_core || return 1
  ip netns exec "$server_ns" tcpdump -i "$rig_server_end" -n -l -p \
    "dst host $site_ip or dst host $tunnel_site_ip6 or dst host $tunnel_resolver_ip or
     (dst host $server_ip and port 53)" \
    >>"$work/leaks.txt" 2>"$work/tcpdump.log" &
  server_jobs+=" $!"
  wait_for 10 server_listens "$tunnel_server_ip:443" "$tunnel_server_ip:8388" "$site_ip:80" "[$tunnel_site_ip6]:80" \
    "$tunnel_dns_ip:443" &&
    wait_for 10 grep -q "listening on" "$work/tcpdump.log"
}

# Lines the capture has written: packets that reached the site or a resolver directly.
leak_count() {
  # tcpdump writes each packet's line as it sees it; a second covers the last one (and the
  # closing packets of a request that just ended).
  sleep 1
  wc -l <"$work/leaks.txt"
}

# leaks_since COUNT: the capture's lines after the first COUNT, one packet a line.
leaks_since() {
  leak_count >/dev/null
  tail -n "+$(($1 + 1))" "$work/leaks.txt"
}

# plain_get USER HOST PATH: the answer body of a plain HTTP request from bash as USER, with
# no proxy setting of any kind; empty when nothing answered.
plain_get() {
  local host=$2 target=$2
  [[ $host == *:* ]] && host="[$2]"
  as_user "$1" timeout 10 bash -c "exec 3<>/dev/tcp/$target/80 &&
    printf 'GET $3 HTTP/1.0\r\nHost: $host\r\n\r\n' >&3 && cat <&3" 2>/dev/null |
    tr -d '\r' | sed '1,/^$/d'
}

# The container's routing policy and every table, for the comparison after the stop.
routing_state() {
  nsenter -t "$ct_pid" -n sh -c 'ip -4 rule; ip -6 rule; ip -4 route show table all; \
    ip -6 route show table all' | grep -v '^local \|^multicast \|^broadcast ' | sort
}

tun_interface() {
  nsenter -t "$ct_pid" -n ip -o link show zanvivpn-tun 2>/dev/null
}

no_tun_interface() {
  [ -z "$(tun_interface)" ]
}

has_tun_interface() {
  [ -n "$(tun_interface)" ]
}

# hop_listener USER FILE: USER's listener on the tunnel's hop (127.0.0.1:20807), taken as soon
# as the port is free, writing every byte it receives to FILE in the container.
hop_listener() {
  as_user "$1" /bench/byte_sink 20807 "$2" >/dev/null &
}

# ct_listens PORT: something in the container listens on 127.0.0.1:PORT.
ct_listens() {
  ct grep -qi "0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp
}

tunnel_core_pid() {
  core_of_service | awk '{ print $2 }'
}

service_core_changed_from() {
  local pid
  pid=$(tunnel_core_pid)
  [ -n "$pid" ] && [ "$pid" != "$1" ]
}

# use_resolver ADDRESS: the container's resolv.conf names ADDRESS alone, with one quick try
# per query, so that a query does not spill into the next step's count.
use_resolver() {
  ct_sh "rm -f /etc/resolv.conf &&
    printf 'nameserver $1\\noptions timeout:1 attempts:1\\n' >/etc/resolv.conf"
}

# resolve USER: the site name's first IPv4 address as USER's programs see it, or nothing.
resolve() {
  as_user "$1" timeout 5 getent ahostsv4 "$site_name" | awk 'NR == 1 { print $1 }'
}

# tunnel_config LINK FILE: the engine's full-tunnel configuration with the resolved address.
tunnel_config() {
  as_user carol zanvivpn-cli config --address "$tunnel_server_ip" "$1" >"$payload/$2"
  expect "the full-tunnel configuration for ${1%%:*}" test -s "$payload/$2"
}

tunnel_failed() {
  tail -n 20 "$work/server-core.log" >&2
  ct tail -n 20 /opt/zanvivpn/service/sing-box.log >&2
}

scenario_full_tunnel() {
  local owner=carol user=dave
  expect_match "the package's sing-box is the real core" "sing-box version" \
    "$(ct /opt/zanvivpn/sing-box version 2>&1 | head -n 1)" || return 1
  expect "the container has the TUN device" ct test -c /dev/net/tun || return 1
  ct systemctl is-active --quiet zanvivpn.service ||
    expect_eq "install" 0 "$(service_cmd install)" || return 1
  local name
  for name in "$owner" "$user"; do
    ct id "$name" >/dev/null 2>&1 || add_user "$name" || return 1
  done
  expect "the bench's VPN server, site and capture start" start_tunnel_rig || {
    tail -n 20 "$work/server-core.log" "$work/site.log" "$work/tcpdump.log" >&2
    return 1
  }
  local resolv_conf
  resolv_conf=$(ct cat /etc/resolv.conf 2>/dev/null)
  ct umount /etc/resolv.conf 2>/dev/null
  use_resolver "$tunnel_resolver_ip"
  local before_routes
  before_routes=$(routing_state)
  expect_match "the container's routing state is read" "default via $server_ip" "$before_routes"

  # Without the VPN the direct path works, and the capture sees it.
  expect_eq "the site's trace page without the VPN shows the container" "ip=$client_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  expect_eq "the IPv6 site without the VPN" "ip=$rig_ip6_client" \
    "$(plain_get "$user" "$tunnel_site_ip6" /cdn-cgi/trace | head -n 1)"
  expect_eq "the site's name does not resolve without the VPN" "" "$(resolve "$user")"
  use_resolver "$server_ip"
  resolve "$user" >/dev/null
  use_resolver "$tunnel_resolver_ip"
  local mark seen
  mark=$(leak_count)
  for seen in "$site_ip.80" "$tunnel_site_ip6.80" "$tunnel_resolver_ip.53" "$server_ip.53"; do
    expect_match "the capture saw the direct path to $seen" "> $seen:" "$(cat "$work/leaks.txt")"
  done

  tunnel_config "$tunnel_vless_link" tunnel-vless.json
  tunnel_config "$tunnel_ss_link" tunnel-ss.json
  driver_open tunnel "$owner"
  expect_eq "full-tunnel connect as $owner" ok \
    "$(driver_say tunnel 'connect-tunnel /bench/tunnel-vless.json')" || { tunnel_failed; return 1; }
  expect "the TUN core runs as root under the service" wait_for 5 has_service_core
  expect "the TUN interface is up" wait_for 5 has_tun_interface
  expect "the proxy core runs as $owner" test -n "$(proxy_core_pids "$owner")"

  # A second user's plain programs go through the tunnel; the site sees the VPN server.
  expect_eq "$user's plain request reaches the site" "$site_text" \
    "$(plain_get "$user" "$site_ip" /)"
  expect_eq "the tunnel check in its direct form shows the VPN server" "ip=$tunnel_server_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  local v6
  v6=$(plain_get "$user" "$tunnel_site_ip6" /cdn-cgi/trace | head -n 1)
  echo "  the IPv6 site through the tunnel: ${v6:-no answer}"
  expect "the IPv6 site is carried or blocked, never reached directly ($v6)" \
    test -z "$v6" -o "$v6" = "ip=$tunnel_server_ip6"
  expect_eq "the site's name resolves through the tunnel" "$site_ip" "$(resolve "$user")"
  # A resolver on the machine's own link (a home router's) is not asked either.
  use_resolver "$server_ip"
  expect_eq "the name resolves through the tunnel with an on-link resolver" "$site_ip" \
    "$(resolve "$user")"
  use_resolver "$tunnel_resolver_ip"
  expect_eq "a plain request by name reaches the site through the tunnel" "ip=$tunnel_server_ip" \
    "$(plain_get "$user" "$site_name" /cdn-cgi/trace | head -n 1)"
  expect_match "the bench's DNS answered the name, asked from the server's side" \
    "$tunnel_server_ip $site_name 1" "$(cat "$work/dns.log")"
  expect_eq "packets on the direct path to the site or the resolver" "" "$(leaks_since "$mark")"
  # The root core's log names no connection (warn level) and only root reads it.
  expect_eq "the TUN core's log folder and log are root's alone" "700 root 600 root" \
    "$(ct stat -c '%a %U' /opt/zanvivpn/service /opt/zanvivpn/service/sing-box.log | paste -sd' ')"
  expect "$user cannot read the TUN core's log" \
    test -z "$(as_user "$user" cat /opt/zanvivpn/service/sing-box.log 2>/dev/null)"
  expect_eq "the TUN core's log lists no connection" 0 \
    "$(ct grep -c 'connection' /opt/zanvivpn/service/sing-box.log)"
  expect "no copy of the keyed TUN configuration stays on disk" \
    ct test ! -e /opt/zanvivpn/service/tun-run.json
  expect "the active key's configuration is not left on disk" \
    test -z "$(ct find /home/$owner -name config.json)"
  expect_match "the server saw the proxy core come from the container's own address" \
    "inbound connection from $client_ip:" "$(cat "$work/server-core.log")"

  # The tunnel-only inbound is keyed: $user's plain requests into it get nothing back.
  local into_hop
  into_hop=$(as_user "$user" timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/20807 &&
    printf 'GET http://$site_ip/ HTTP/1.0\r\nHost: $site_ip\r\n\r\n' >&3 && cat <&3" 2>/dev/null)
  expect_eq "$user's plain request into the tunnel's hop" "" "$into_hop"
  into_hop=$(as_user "$user" timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/20807 &&
    printf '\x05\x01\x00' >&3 && cat <&3" 2>/dev/null | od -An -tx1)
  expect_eq "$user's socks greeting at the tunnel's hop" "" "$into_hop"

  # A program of $user's named like the proxy core stays in the tunnel; so does the installed
  # core itself when $user runs it.
  ct install -m 0755 -o "$user" /bin/bash "/home/$user/zanvivpn-core"
  expect_eq "$user's own zanvivpn-core goes through the tunnel" "ip=$tunnel_server_ip" \
    "$(as_user "$user" timeout 10 "/home/$user/zanvivpn-core" -c "exec 3<>/dev/tcp/$site_ip/80 &&
      printf 'GET /cdn-cgi/trace HTTP/1.0\r\nHost: $site_ip\r\n\r\n' >&3 && cat <&3" 2>/dev/null |
      tr -d '\r' | sed '1,/^$/d' | head -n 1)"
  ct_sh "printf '%s' '{\"inbounds\":[{\"type\":\"mixed\",\"listen\":\"127.0.0.1\",\"listen_port\":21080}],\"outbounds\":[{\"type\":\"direct\"}]}' >/home/$user/direct.json"
  as_user "$user" /opt/zanvivpn/zanvivpn-core run -c "/home/$user/direct.json" -D "/home/$user" \
    >/dev/null 2>&1 &
  local direct_core=$!
  wait_for 10 ct_listens 21080
  expect_eq "the installed core run by $user goes through the tunnel" "ip=$tunnel_server_ip" \
    "$(as_user "$user" timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/21080 &&
      printf 'GET http://$site_ip/cdn-cgi/trace HTTP/1.0\r\nHost: $site_ip\r\n\r\n' >&3 &&
      cat <&3" 2>/dev/null | tr -d '\r' | sed '1,/^$/d' | head -n 1)"
  ct_sh "pkill -u $user -f direct.json"
  wait "$direct_core" 2>/dev/null
  expect_eq "packets on the direct path from programs named like the core" "" "$(leaks_since "$mark")"
  local stats
  stats=$(driver_say tunnel stats)
  expect "the proxy core's control API counts the tunnel's traffic ($stats)" \
    awk -v s="$stats" 'BEGIN { split(s, f, /[ =]/); exit !(f[1] == "up" && f[2] > 0 && f[4] > 0) }'

  # The proxy core dies: the TUN stays until the app notices, and what enters it goes nowhere.
  # $user takes the hop's port at once: what the TUN core sends there is sealed with a key
  # $user does not have, so no request of anyone's shows in it.
  ct rm -f /tmp/hop-squat.bin
  ct kill -KILL $(proxy_core_pids "$owner")
  hop_listener "$user" /tmp/hop-squat.bin
  local squatter=$!
  wait_for 5 ct_listens 20807
  expect_eq "with the proxy core dead and the tunnel up, $user's request" "" \
    "$(plain_get "$user" "$site_ip" /)"
  expect "no request or name reached $user's listener on the hop" \
    test -z "$(ct_sh "grep -a -e 'GET ' -e '$site_ip' -e 'Host:' /tmp/hop-squat.bin 2>/dev/null")"
  expect_eq "nothing leaked while the tunnel had no proxy core" "" "$(leaks_since "$mark")"
  expect_match "the app is told the core ended" "notice $core_died_text" \
    "$(driver_say tunnel 'notice 10' 15)"
  expect "the app's stop took the TUN down" wait_for 10 no_tun_interface
  # Held before a connect, the hop's port makes the connect fail: nothing reaches the listener.
  local squat_bytes
  squat_bytes=$(ct_sh 'stat -c %s /tmp/hop-squat.bin 2>/dev/null || echo 0')
  expect_match "a connect while $user holds the hop's port fails" "failure core_start_failed" \
    "$(driver_say tunnel 'connect-tunnel /bench/tunnel-vless.json')"
  expect "the failed connect left no TUN" no_tun_interface
  plain_get "$user" "$site_ip" / >/dev/null
  expect_eq "bytes at $user's listener on the hop from the refused connect" "$squat_bytes" \
    "$(ct_sh 'stat -c %s /tmp/hop-squat.bin 2>/dev/null || echo 0')"
  ct_sh "pkill -u $user -x byte_sink"
  wait "$squatter" 2>/dev/null
  expect "no TUN core after the app's stop" wait_for 10 no_tunnel_core
  expect_eq "after the app's stop $user goes direct again" "ip=$client_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  mark=$(leak_count)

  # The second protocol, then kill -9 of the service with the tunnel up.
  expect_eq "full-tunnel connect over shadowsocks" ok \
    "$(driver_say tunnel 'connect-tunnel /bench/tunnel-ss.json')" || tunnel_failed
  expect_eq "the trace page over shadowsocks" "ip=$tunnel_server_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  local service_pid core_pid
  service_pid=$(unit_property MainPID) core_pid=$(tunnel_core_pid)
  ct kill -KILL "$service_pid"
  expect "the old TUN core is gone with the service" wait_for 10 process_gone_in_ct "$core_pid"
  expect "the TUN interface went with it" wait_for 10 no_tun_interface
  expect_eq "the app is told the service stopped answering" "notice $service_gone_text" \
    "$(driver_say tunnel 'notice 10' 15)"
  expect "systemd started the service again" wait_for 30 service_pid_changed_from "$service_pid"
  expect "the socket is back" wait_for 10 socket_ready
  expect_eq "a new full-tunnel connect" ok \
    "$(driver_say tunnel 'connect-tunnel /bench/tunnel-vless.json')" || tunnel_failed
  expect_eq "the trace page after the restart" "ip=$tunnel_server_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  expect_eq "packets on the direct path with the tunnel up again" "" "$(leaks_since "$mark")"

  # Stop: the TUN, its routes and rules are gone; the same request goes direct again.
  expect_eq "disconnect" ok "$(driver_say tunnel disconnect)"
  expect "no TUN interface after the stop" wait_for 10 no_tun_interface
  expect "no TUN core after the stop" wait_for 10 no_tunnel_core
  expect "no proxy core after the stop" wait_for 10 no_proxy_core "$owner"
  expect_eq "the routing tables and rules are as before the connect" "$before_routes" \
    "$(routing_state)"
  expect_eq "after the stop $user's request goes direct" "ip=$client_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  driver_close tunnel
  ct_sh "rm -f /etc/resolv.conf && printf '%s\n' '$resolv_conf' >/etc/resolv.conf"
  stop_server
}

process_gone_in_ct() {
  ! ct kill -0 "$1" 2>/dev/null
}
