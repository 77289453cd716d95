# The kill switch with the real core under the real systemd: with the switch on and the tunnel
# up, the proxy core, the app and the service are killed in turn; each time a second user keeps
# trying for 30 s and the capture on the direct path sees nothing, while the VPN server's own
# address stays reachable for the reconnect. Disconnect, a clean stop and uninstall lift the
# block; with the switch off everything goes direct as before; the local network passes only
# when allowed. Uses the full-tunnel scenario's rig and helpers.

blocked_seconds=30

# The container's whole nftables ruleset; empty when nothing of anyone's is there.
ruleset() {
  ct nft list ruleset 2>&1
}

has_block() {
  ct nft list table inet zanvivpn >/dev/null 2>&1
}

# keep_trying USER SECONDS: USER's plain requests to the site, by address and by name, for that
# long; prints every answer that came back (nothing while the block holds). The number of
# tries goes to $work/tries.
keep_trying() {
  local end=$((SECONDS + $2)) answer tries=0
  while [ "$SECONDS" -lt "$end" ]; do
    answer=$(plain_get "$1" "$site_ip" /cdn-cgi/trace | head -n 1)
    [ -n "$answer" ] && echo "$answer"
    answer=$(plain_get "$1" "$site_name" /cdn-cgi/trace | head -n 1)
    [ -n "$answer" ] && echo "$answer"
    tries=$((tries + 2))
    sleep 1
  done
  echo "$tries" >"$work/tries"
}

# server_reachable USER: USER can open a connection to the VPN server's own port.
server_reachable() {
  as_user "$1" timeout 5 bash -c "exec 3<>/dev/tcp/$tunnel_server_ip/443" 2>/dev/null
}

# blocked_for USER WHAT: the block holds for blocked_seconds after WHAT.
blocked_for() {
  local mark
  mark=$(leak_count)
  expect "the block is in the container's firewall after $2" has_block
  expect_eq "answers to $1's requests for ${blocked_seconds} s after $2" "" \
    "$(keep_trying "$1" "$blocked_seconds")"
  echo "  after $2: $(cat "$work/tries") requests by $1 in ${blocked_seconds} s, none answered"
  expect_eq "packets on the direct path for ${blocked_seconds} s after $2" "" "$(leaks_since "$mark")"
  expect "the VPN server's address is reachable after $2" server_reachable "$1"
}

scenario_kill_switch() {
  local owner=carol user=dave
  expect "nft is installed with the package" ct test -x /usr/sbin/nft || return 1
  ct systemctl is-active --quiet zanvivpn.service ||
    expect_eq "install" 0 "$(service_cmd install)" || return 1
  local name
  for name in "$owner" "$user"; do
    ct id "$name" >/dev/null 2>&1 || add_user "$name" || return 1
  done
  expect "the bench's VPN server, site and capture start" start_tunnel_rig || return 1
  local resolv_conf before_routes
  resolv_conf=$(ct cat /etc/resolv.conf 2>/dev/null)
  ct umount /etc/resolv.conf 2>/dev/null
  use_resolver "$tunnel_resolver_ip"
  before_routes=$(routing_state)
  expect_eq "no ruleset before" "" "$(ruleset)"
  tunnel_config "$tunnel_vless_link" tunnel-vless.json

  # Up with the switch on: the tunnel carries everything, the block holds nothing back.
  driver_open guard "$owner"
  expect_eq "guarded full-tunnel connect" ok \
    "$(driver_say guard 'connect-guarded /bench/tunnel-vless.json')" || { tunnel_failed; return 1; }
  expect "the block is up with the tunnel" has_block
  expect_eq "$user's request goes through the tunnel under the block" "ip=$tunnel_server_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  expect_eq "the service reports the block" on "$(driver_say guard block-status)"

  # 1. The proxy core dies; the app notices and stops the tunnel; the block stays.
  ct kill -KILL $(proxy_core_pids "$owner")
  expect_match "the app is told the core ended" "notice $core_died_text" \
    "$(driver_say guard 'notice 10' 15)"
  expect "the tunnel went down" wait_for 10 no_tun_interface
  blocked_for "$user" "the proxy core died"
  # A resolver on the machine's own link is the local network: not let through.
  local mark
  mark=$(leak_count)
  use_resolver "$server_ip"
  resolve "$user" >/dev/null
  use_resolver "$tunnel_resolver_ip"
  expect_eq "a query to the on-link resolver while blocked" "" "$(leaks_since "$mark")"

  # Reconnect restores traffic.
  expect_eq "reconnect" ok "$(driver_say guard 'connect-guarded /bench/tunnel-vless.json')" ||
    tunnel_failed
  expect_eq "traffic flows again after the reconnect" "ip=$tunnel_server_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"

  # 2. The app is killed: its connection ends, the service stops the tunnel, the block stays;
  # the app started again finds it.
  ct pkill -KILL -u "$owner" -x zanvivpn
  driver_close guard
  expect "the tunnel went down with the app" wait_for 10 no_tunnel_core
  blocked_for "$user" "the app was killed"
  driver_open guard "$owner"
  expect_eq "the restarted app finds the block" on "$(driver_say guard block-status)"

  # 3. The service is killed: its tunnel core goes with it, systemd starts it again, and the
  # new service finds the block it left.
  expect_eq "reconnect from the restarted app" ok \
    "$(driver_say guard 'connect-guarded /bench/tunnel-vless.json')" || tunnel_failed
  local service_pid
  service_pid=$(unit_property MainPID)
  ct kill -KILL "$service_pid"
  blocked_for "$user" "the service was killed"
  expect "systemd started the service again" wait_for 30 service_pid_changed_from "$service_pid"
  expect "the socket is back" wait_for 10 socket_ready
  driver_say guard 'notice 10' 15 >/dev/null
  expect_eq "the restarted service reports the block it found" on \
    "$(driver_say guard block-status)"

  # Disconnect lifts the block: traffic goes direct.
  expect_eq "disconnect" ok "$(driver_say guard disconnect)"
  expect_eq "disconnect lifts the block" ok "$(driver_say guard unblock)"
  expect_eq "no ruleset after the disconnect" "" "$(ruleset)"
  expect_eq "after the disconnect $user goes direct" "ip=$client_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"

  # The switch off: today's behaviour, no block, direct once the app stops the tunnel.
  expect_eq "full-tunnel connect with the switch off" ok \
    "$(driver_say guard 'connect-tunnel /bench/tunnel-vless.json')" || tunnel_failed
  expect_eq "no ruleset with the switch off" "" "$(ruleset)"
  ct kill -KILL $(proxy_core_pids "$owner")
  driver_say guard 'notice 10' 15 >/dev/null
  expect "the tunnel went down" wait_for 10 no_tun_interface
  expect_eq "with the switch off $user goes direct after the drop" "ip=$client_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"

  # The local network when allowed: the on-link resolver is asked, the site still is not.
  expect_eq "guarded connect with the local network allowed" ok \
    "$(driver_say guard 'connect-guarded /bench/tunnel-vless.json lan')" || tunnel_failed
  ct kill -KILL $(proxy_core_pids "$owner")
  driver_say guard 'notice 10' 15 >/dev/null
  expect "the tunnel went down" wait_for 10 no_tun_interface
  mark=$(leak_count)
  use_resolver "$server_ip"
  resolve "$user" >/dev/null
  use_resolver "$tunnel_resolver_ip"
  expect_match "the on-link resolver is asked with the local network allowed" \
    "> $server_ip.53:" "$(leaks_since "$mark")"
  mark=$(leak_count)
  expect_eq "the site stays blocked with the local network allowed" "" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  expect_eq "no packet to the site with the local network allowed" "" "$(leaks_since "$mark")"

  # A clean stop of the service lifts the block; so does uninstall.
  ct systemctl stop zanvivpn.service
  expect_eq "no ruleset after a clean stop" "" "$(ruleset)"
  ct systemctl start zanvivpn.service
  expect "the socket is back after the start" wait_for 10 socket_ready
  expect_eq "guarded connect before uninstall" ok \
    "$(driver_say guard 'connect-guarded /bench/tunnel-vless.json')" || tunnel_failed
  driver_close guard
  expect "the block stays after the app ended" has_block
  expect_eq "uninstall" 0 "$(service_cmd uninstall)"
  expect_eq "no ruleset after uninstall" "" "$(ruleset)"
  expect_eq "after uninstall $user goes direct" "ip=$client_ip" \
    "$(plain_get "$user" "$site_ip" /cdn-cgi/trace | head -n 1)"
  expect_eq "the routing tables and rules are as before" "$before_routes" "$(routing_state)"
  expect_eq "install again" 0 "$(service_cmd install)"

  ct_sh "rm -f /etc/resolv.conf && printf '%s\n' '$resolv_conf' >/etc/resolv.conf"
  stop_server
}
