# The service's caller check with real users: only the installed zanvivpn is obeyed, whoever
# runs it; the last connection to start the tunnel owns it.

forbidden_text="forbidden: команды принимаются только от zanvivpn из папки службы."
takeover_text="VPN подключили из другого окна Zanvi VPN."

has_service_core() {
  [ -n "$(core_of_service)" ]
}

# One "user pid ppid" line of a core running as root under the service, or nothing.
core_of_service() {
  local main
  main=$(unit_property MainPID)
  tunnel_cores | awk -v main="$main" '$1 == "root" && $3 == main'
}

scenario_caller_check() {
  ct systemctl is-active --quiet zanvivpn.service || {
    expect_eq "install" 0 "$(ct /opt/zanvivpn/zanvivpn-service install >/dev/null 2>&1; echo $?)" ||
      return 1
  }
  local user
  for user in alice bob; do
    ct id "$user" >/dev/null 2>&1 || add_user "$user"
  done

  # start → a core as root, owned by the service; stop → gone.
  driver_open alice alice
  expect_match "the installed host sees the service beside it" "installed=1" \
    "$(driver_say alice query)"
  expect_eq "start as alice" ok "$(driver_say alice tunnel-start)"
  expect "the core runs as root under the service" wait_for 5 has_service_core
  expect_eq "stop as alice" ok "$(driver_say alice tunnel-stop)"
  expect "no core after stop" wait_for 10 no_tunnel_core

  # start, then the connection closes without a word: the core ends with it.
  expect_eq "start again as alice" ok "$(driver_say alice tunnel-start)"
  expect "a core runs" wait_for 5 has_tunnel_core
  expect_eq "close" ok "$(driver_say alice close)"
  expect "closing the connection ends the core" wait_for 10 no_tunnel_core
  driver_close alice

  # The same program copied elsewhere by the same user is refused, and starts nothing.
  ct install -m 0755 -o alice /opt/zanvivpn/zanvivpn /home/alice/zanvivpn
  driver_open copy alice /home/alice/zanvivpn
  expect_match "a copy from elsewhere is refused" "$forbidden_text" \
    "$(driver_say copy tunnel-start)"
  driver_close copy
  expect "no core for the copy" no_tunnel_core

  # A second user's start takes over: the first connection is told, one core runs.
  driver_open alice alice
  driver_open bob bob
  expect_eq "start as alice" ok "$(driver_say alice tunnel-start)"
  expect "alice's core runs" wait_for 5 has_tunnel_core
  expect_eq "start as bob" ok "$(driver_say bob tunnel-start)"
  expect_eq "alice is told of the takeover" "notice $takeover_text" \
    "$(driver_say alice 'notice 10' 15)"
  expect_eq "one core runs, bob's" 1 "$(core_of_service | wc -l)"
  expect_eq "stop as bob" ok "$(driver_say bob tunnel-stop)"
  expect "no core after bob's stop" wait_for 10 no_tunnel_core
  driver_close alice
  driver_close bob
}
