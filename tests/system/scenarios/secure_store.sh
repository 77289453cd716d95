# The app's secure store with a real Secret Service (gnome-keyring on the user's session bus):
# sealed while the keyring answers; a run with the keyring locked or absent loses nothing;
# everything is back when it answers again.

keyring_password="bench-login-password"
store_folder=/home/carol/.config/ZanviVPN
seeded_store="access=access-1
refresh=refresh-1
email=user@example.org
key=key-0a1b vless://id@example.org:443?type=tcp#Home"

keyring_pids() {
  ct pgrep -u carol -x gnome-keyring-d
}

# The login keyring unlocked with the user's password, as a login with PAM does it.
keyring_up() {
  printf '%s' "$keyring_password" |
    as_user carol gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null
}

keyring_down() {
  local pid
  for pid in $(keyring_pids); do
    ct kill -TERM "$pid"
  done
  wait_for 10 sh -c "! nsenter -t $ct_pid -a pgrep -u carol -x gnome-keyring-d >/dev/null"
}

store_sum() {
  ct sha256sum "$store_folder/secure.json" 2>/dev/null | cut -d' ' -f1
}

store_driver() {
  as_user carol /bench/secure_store_driver "$@" 2>>"$work/secure_store_driver.err"
}

# A run of the app that writes while the keyring cannot give the key: the sealed file stays
# byte for byte as it was.
write_without_key() {
  local case=$1 before after code
  before=$(store_sum)
  store_driver refresh >/dev/null
  code=$?
  after=$(store_sum)
  expect "$case: the write ends normally or is refused (exit $code)" test "$code" -eq 0 -o "$code" -eq 3
  expect_eq "$case: the sealed file is unchanged" "$before" "$after"
  # The run really had no key: a fresh process reads nothing.
  expect_match "$case: nothing is readable without the key" "access=<none>" "$(store_driver show)"
}

scenario_secure_store() {
  ct id carol >/dev/null 2>&1 || add_user carol || return 1
  start_session carol || { expect "a session bus for carol" false; return 1; }
  keyring_up
  expect "gnome-keyring runs for carol" test -n "$(keyring_pids)"

  expect_eq "sign-in saves the session and an own key" 0 "$(store_driver seed >/dev/null; echo $?)"
  local first
  first=$(ct head -c 1 "$store_folder/secure.json" 2>/dev/null)
  expect "the file exists" test -n "$first"
  expect "the file is not readable JSON" test "$first" != "{"
  expect "no token in the clear" ct sh -c "! grep -q access-1 '$store_folder/secure.json'"
  expect_eq "the file is the user's alone" "carol 600" \
    "$(ct stat -c '%U %a' "$store_folder/secure.json")"
  expect "the sealing key is in the keyring" \
    test -n "$(as_user carol secret-tool lookup folder "$store_folder" 2>/dev/null)"
  expect_eq "a new process reads it back" "$seeded_store" "$(store_driver show)"

  # Absent: no session bus at all for this run.
  local bus=$SESSION_BUS_CAROL
  SESSION_BUS_CAROL=""
  write_without_key "no Secret Service"
  SESSION_BUS_CAROL=$bus

  # Locked: the keyring daemon started on demand by the bus, without the login password.
  keyring_down
  write_without_key "keyring locked"
  keyring_down

  keyring_up
  expect_eq "keyring back: tokens and own keys are all there" "$seeded_store" "$(store_driver show)"

  # A damaged file is kept aside, never silently dropped.
  ct_sh "printf 'not sealed, not json' >'$store_folder/secure.json'"
  store_driver refresh >/dev/null
  expect "the damaged file is kept beside the new one" \
    ct sh -c "grep -l 'not sealed, not json' '$store_folder'/* | grep -v '/secure.json\$' | grep -q ."
  keyring_down
}
