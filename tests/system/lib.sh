# Helpers of the system bench, sourced by tests/system/run: the container, users in it, the
# drivers, and the bookkeeping of expectations. Everything here talks to the container
# through nsenter into its PID 1 ($ct_pid).

# ---- expectations --------------------------------------------------------------------------

scenario_failures=0

# expect DESCRIPTION COMMAND...: one check of the state; a failure is printed and counted
# for the running scenario.
expect() {
  local what=$1
  shift
  if "$@"; then
    return 0
  fi
  echo "  FAIL: $what" >&2
  scenario_failures=$((scenario_failures + 1))
  return 1
}

# expect_eq DESCRIPTION EXPECTED ACTUAL
expect_eq() {
  if [ "$2" = "$3" ]; then
    return 0
  fi
  echo "  FAIL: $1: expected [$2], got [$3]" >&2
  scenario_failures=$((scenario_failures + 1))
  return 1
}

# expect_match DESCRIPTION PATTERN ACTUAL: ACTUAL contains the fixed text PATTERN.
expect_match() {
  case "$3" in
    *"$2"*) return 0 ;;
  esac
  echo "  FAIL: $1: [$3] lacks [$2]" >&2
  scenario_failures=$((scenario_failures + 1))
  return 1
}

# wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds, polled every 0.2 s.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  while ! "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# ---- the container ---------------------------------------------------------------------------

# ct COMMAND...: runs in the container as root with a clean environment.
ct() {
  nsenter -t "$ct_pid" -a -- /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}

# ct_sh SCRIPT: a shell script in the container as root.
ct_sh() {
  ct /bin/sh -c "$1"
}

unit_property() {
  ct systemctl show -P "$1" zanvivpn.service 2>/dev/null
}

# The processes of the full-tunnel core, as "user pid ppid" lines.
tunnel_cores() {
  ct ps -eo user=,pid=,ppid=,args= | awk '$4 == "/opt/zanvivpn/sing-box" { print $1, $2, $3 }'
}

no_tunnel_core() {
  [ -z "$(tunnel_cores)" ]
}

has_tunnel_core() {
  [ -n "$(tunnel_cores)" ]
}

# ---- users ---------------------------------------------------------------------------------

# add_user NAME: a plain user with a home and a runtime folder, as a login would give it.
add_user() {
  ct useradd --create-home --shell /bin/bash "$1" || return 1
  local uid
  uid=$(ct id -u "$1") || return 1
  ct install -d -m 0700 -o "$1" -g "$1" "/run/user/$uid"
}

# as_user NAME COMMAND...: COMMAND as that user, with the user's session variables
# (SESSION_BUS_<NAME> holds the address of a bus started by start_session).
as_user() {
  local name=$1
  shift
  local uid bus_var="SESSION_BUS_${name^^}"
  uid=$(ct id -u "$name") || return 1
  local bus=${!bus_var:-}
  (
    # A process that outlives this call must not hold a driver's pipes open, or that driver
    # never sees the end of its input.
    close_driver_fds
    exec nsenter -t "$ct_pid" -a -- /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 /usr/sbin/runuser -u "$name" -- /usr/bin/env HOME="/home/$name" USER="$name" \
      XDG_RUNTIME_DIR="/run/user/$uid" ${bus:+DBUS_SESSION_BUS_ADDRESS=$bus} \
      ${DRIVER_ENV:-} "$@"
  )
}

close_driver_fds() {
  local var fd
  for var in ${!DRIVER_IN_@} ${!DRIVER_OUT_@}; do
    fd=${!var}
    exec {fd}>&-
  done
}

# start_session NAME: a D-Bus session bus for the user (its services, such as dconf, start on
# demand); the address goes to SESSION_BUS_<NAME>.
start_session() {
  local name=$1 address
  address=$(as_user "$name" dbus-daemon --session --fork --print-address=1 </dev/null | head -n 1)
  [ -n "$address" ] || return 1
  printf -v "SESSION_BUS_${name^^}" '%s' "$address"
}

# ---- drivers -------------------------------------------------------------------------------

# The host driver preloaded into PROGRAM (default the installed zanvivpn), as USER; commands
# are sent with driver_say. Each driver NAME has a pair of FIFOs and its process id.
driver_open() {
  local name=$1 user=$2 program=${3:-/opt/zanvivpn/zanvivpn}
  mkfifo "$work/$name.in" "$work/$name.out" || return 1
  {
    close_driver_fds
    DRIVER_ENV="LD_PRELOAD=/bench/host_driver.so ZANVI_HOST_DRIVER=1" as_user "$user" "$program"
  } <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
  printf -v "DRIVER_PID_$name" '%s' "$!"
  local in out
  exec {in}>"$work/$name.in"
  exec {out}<"$work/$name.out"
  printf -v "DRIVER_IN_$name" '%s' "$in"
  printf -v "DRIVER_OUT_$name" '%s' "$out"
}

# driver_say NAME COMMAND [SECONDS]: prints the driver's one-line answer (empty on a time-out).
driver_say() {
  local in_var="DRIVER_IN_$1" out_var="DRIVER_OUT_$1" reply=""
  echo "$2" >&"${!in_var}" 2>/dev/null || return 1
  read -r -t "${3:-30}" -u "${!out_var}" reply
  printf '%s\n' "$reply"
}

# driver_close NAME: end of input; the driver ends the process.
driver_close() {
  local in_var="DRIVER_IN_$1" out_var="DRIVER_OUT_$1" pid_var="DRIVER_PID_$1"
  [ -n "${!in_var:-}" ] || return 0
  local in=${!in_var} out=${!out_var}
  exec {in}>&- {out}<&-
  # The driver ends at the end of its input; one that does not is ended.
  local pid=${!pid_var}
  wait_for 10 process_ended "$pid" || {
    echo "  driver $1 did not end at the end of its input" >&2
    kill -KILL "$(driver_leaf "$pid")" "$pid" 2>/dev/null
  }
  wait "$pid" 2>/dev/null
  unset "DRIVER_IN_$1" "DRIVER_OUT_$1"
  rm -f "$work/$1.in" "$work/$1.out"
}

# A job that ended stays a zombie until it is waited for.
process_ended() {
  local stat
  stat=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -z "$stat" ] || [ "${stat#Z}" != "$stat" ]
}

# The host's process id of the program a driver job runs: as_user → nsenter → runuser → the
# program, the deepest descendant of the job.
driver_leaf() {
  local pid=$1 child
  while child=$(pgrep -P "$pid" | head -n 1) && [ -n "$child" ]; do
    pid=$child
  done
  echo "$pid"
}

# The same process's id inside the container.
driver_ct_pid() {
  local pid_var="DRIVER_PID_$1"
  awk '/^NSpid:/ { print $NF }' "/proc/$(driver_leaf "${!pid_var}")/status"
}
