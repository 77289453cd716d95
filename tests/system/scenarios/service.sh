# The tunnel service under a real systemd: its command line, its unit, its socket, and the
# restart after a crash.

service_cmd() {
  ct /opt/zanvivpn/zanvivpn-service "$@" >/dev/null 2>&1
  echo $?
}

socket_state() {
  ct stat -c '%F %U %a' /run/zanvivpn/tun.sock 2>/dev/null
}

socket_ready() {
  [ "$(socket_state)" = "socket root 666" ]
}

# Places the service may not be installed from, with the refusal's exit code 2: a user's
# folder, a folder under /opt that others may write, and a link from /opt to such a folder.
refused_locations=(
  "/home/installer/zanvivpn-service|install -d -o installer /home/installer"
  "/opt/open/zanvivpn-service|install -d -m 0777 /opt/open"
  "/opt/linked/zanvivpn-service|mkdir -p /tmp/elsewhere && ln -sfn /tmp/elsewhere /opt/linked"
)

scenario_service_life() {
  # The command line without systemd's unit, as a user would try it.
  expect_eq "started by hand without a command" 1 "$(service_cmd)"
  expect_eq "an unknown command" 1 "$(service_cmd restart)"
  expect_eq "stop with nothing installed" 0 "$(service_cmd stop)"
  expect_eq "uninstall with nothing installed" 0 "$(service_cmd uninstall)"

  ct id installer >/dev/null 2>&1 || ct useradd installer
  local row path prepare
  for row in "${refused_locations[@]}"; do
    path=${row%%|*} prepare=${row#*|}
    ct_sh "$prepare && install -m 0755 /opt/zanvivpn/zanvivpn-service '$path'"
    expect_eq "install from $path is refused" 2 "$(ct "$path" install >/dev/null 2>&1; echo $?)"
    expect_eq "no unit after the refusal from $path" "not-found" "$(unit_property LoadState)"
  done
  ct rm -rf /home/installer /opt/open /opt/linked /tmp/elsewhere

  expect_eq "install" 0 "$(service_cmd install)"
  expect_eq "the unit is enabled" enabled "$(ct systemctl is-enabled zanvivpn.service)"
  expect_eq "the unit is active" "active running" \
    "$(unit_property ActiveState) $(unit_property SubState)"
  # Type=notify: systemd reports "running" only after the service said READY=1.
  expect_eq "readiness is signalled" notify "$(unit_property Type)"
  expect_match "the unit starts the installed program" \
    'ExecStart="/opt/zanvivpn/zanvivpn-service"' "$(ct cat /etc/systemd/system/zanvivpn.service)"
  expect_eq "the unit file's owner and mode" "root 644" \
    "$(ct stat -c '%U %a' /etc/systemd/system/zanvivpn.service)"
  expect_eq "the socket folder" "directory root 755" \
    "$(ct stat -c '%F %U %a' /run/zanvivpn 2>/dev/null)"
  expect_eq "the socket" "socket root 666" "$(socket_state)"
  # Run with only what it needs: the file system read-only but for its log folder, no new
  # privileges, a mask that leaves what it creates to root.
  expect_eq "the unit's sandbox" "0077 yes strict yes" \
    "$(unit_property UMask) $(unit_property NoNewPrivileges) $(unit_property ProtectSystem) \
$(unit_property PrivateTmp)"
  expect_match "the unit writes only the log folder" "/opt/zanvivpn/service" \
    "$(unit_property ReadWritePaths)"
  # The unit's exposure as systemd rates it, kept beside the build for the record.
  ct systemd-analyze security --no-pager zanvivpn.service >"$build/system-security.txt" 2>&1
  echo "  $(grep -a 'Overall exposure' "$build/system-security.txt")"

  local first_pid second_pid
  first_pid=$(unit_property MainPID)
  expect_eq "install over the running service" 0 "$(service_cmd install)"
  second_pid=$(unit_property MainPID)
  expect "the reinstall replaced the process ($first_pid → $second_pid)" \
    test "$second_pid" != "$first_pid" -a "$second_pid" != 0
  expect_eq "active after the reinstall" active "$(unit_property ActiveState)"
  expect_eq "the socket after the reinstall" "socket root 666" "$(socket_state)"

  expect_eq "stop" 0 "$(service_cmd stop)"
  expect_eq "inactive after stop" inactive "$(unit_property ActiveState)"
  expect_eq "still enabled after stop" enabled "$(ct systemctl is-enabled zanvivpn.service)"
  expect "no socket after stop" ct test ! -e /run/zanvivpn/tun.sock

  expect_eq "uninstall" 0 "$(service_cmd uninstall)"
  expect_eq "the unit is gone" "not-found" "$(unit_property LoadState)"
  expect "no unit file" ct test ! -e /etc/systemd/system/zanvivpn.service
  expect "no enablement link" \
    ct test ! -e /etc/systemd/system/multi-user.target.wants/zanvivpn.service
  expect "nothing left in /run" ct test ! -e /run/zanvivpn
}

service_pid_changed_from() {
  local pid
  pid=$(unit_property MainPID)
  [ "$pid" != 0 ] && [ "$pid" != "$1" ] && [ "$(unit_property ActiveState)" = active ]
}

scenario_service_restart() {
  expect_eq "install" 0 "$(service_cmd install)" || return 1
  local pid restart_sec begin
  pid=$(unit_property MainPID)
  restart_sec=$(unit_property RestartUSec)
  begin=$(date +%s%N)
  ct kill -KILL "$pid"
  expect "systemd started the service again after kill -9" wait_for 30 service_pid_changed_from "$pid"
  local waited_ms=$((($(date +%s%N) - begin) / 1000000))
  expect_eq "the configured delay" 5s "$restart_sec"
  expect "the restart waited the delay (${waited_ms} ms)" test "$waited_ms" -ge 4500
  expect "the socket is back" wait_for 10 socket_ready
  # It serves requests: the installed host asks for the tunnel and ends it.
  driver_open restart root
  expect_eq "start after the restart" ok "$(driver_say restart tunnel-start)"
  expect "a core runs" wait_for 5 has_tunnel_core
  expect_eq "stop after the restart" ok "$(driver_say restart tunnel-stop)"
  driver_close restart
  expect "no core after stop" wait_for 10 no_tunnel_core
}
