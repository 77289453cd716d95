# The Debian package: what it holds, that it installs into a bare Debian 12 with its Depends,
# and that removing it leaves nothing of the product behind.

# path and mode of every entry the package must hold, and nothing else
package_entries=(
  "./opt/zanvivpn/ drwxr-xr-x"
  "./opt/zanvivpn/sing-box-tun.json -rw-r--r--"
  "./opt/zanvivpn/zanvivpn -rwxr-xr-x"
  "./opt/zanvivpn/zanvivpn-service -rwxr-xr-x"
  "./usr/share/applications/zanvivpn.desktop -rw-r--r--"
  "./usr/share/icons/hicolor/256x256/apps/zanvivpn.png -rw-r--r--"
)

scenario_package_contents() {
  local listing files expected
  listing=$(dpkg-deb -c "$payload/zanvivpn.deb") || return 1
  # Files only: the folders above them are checked for owner and mode below.
  files=$(awk '$1 !~ /^d/ { print $6, $1 }' <<<"$listing" | sort)
  expected=$(printf '%s\n' "${package_entries[@]}" | grep -v '/ d' | sort)
  expect_eq "the package's files and modes" "$expected" "$files"
  expect_eq "entries not owned by root" "" "$(awk '$2 != "root/root"' <<<"$listing")"
  expect_eq "folders another user could write" "" \
    "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' <<<"$listing")"
  expect_eq "the package's name" "zanvivpn" "$(dpkg-deb -f "$payload/zanvivpn.deb" Package)"
  expect_match "Depends names the Qt libraries" "libqt6quick6" \
    "$(dpkg-deb -f "$payload/zanvivpn.deb" Depends)"
  local desktop
  desktop=$(dpkg-deb --fsys-tarfile "$payload/zanvivpn.deb" |
    tar -xOf - ./usr/share/applications/zanvivpn.desktop)
  expect_match "the desktop entry starts the installed program" "Exec=/opt/zanvivpn/zanvivpn" \
    "$desktop"
  expect_match "the desktop entry's icon" "Icon=zanvivpn" "$desktop"
}

scenario_package_install() {
  local out
  out=$(ct dpkg -i /bench/zanvivpn.deb 2>&1)
  expect "dpkg -i succeeds: $out" test $? -eq 0 || return 1
  expect_eq "the package's state" "install ok installed" \
    "$(ct dpkg-query -W -f='${Status}' zanvivpn)"
  expect_eq "libraries the programs miss" "" \
    "$(ct sh -c 'ldd /opt/zanvivpn/zanvivpn /opt/zanvivpn/zanvivpn-service' | grep 'not found')"
  expect_eq "owner and mode of the installed folder" "root:root 755" \
    "$(ct stat -c '%U:%G %a' /opt/zanvivpn)"
  # The stand-in core goes in as a user puts sing-box there; it never came with the package.
  ct install -m 0755 /bench/fake-core /opt/zanvivpn/zanvivpn-core &&
    ct install -m 0755 /bench/fake-core /opt/zanvivpn/sing-box
  expect "the stand-in core is in place" test $? -eq 0
}

scenario_package_remove() {
  # Removed with the service installed and running, as a user would.
  ct /opt/zanvivpn/zanvivpn-service install >/dev/null 2>&1
  expect "the service runs before the removal" ct systemctl is-active --quiet zanvivpn.service
  # An upgrade (the package installed over itself) keeps the service and its unit, and the
  # service then runs the new program, not the replaced one.
  ct dpkg -i /bench/zanvivpn.deb >/dev/null 2>&1
  expect "the upgrade succeeds" test $? -eq 0
  expect "the service runs after the upgrade" ct systemctl is-active --quiet zanvivpn.service
  expect "the unit stays after the upgrade" ct test -e /etc/systemd/system/zanvivpn.service
  expect_eq "the service runs the new program" /opt/zanvivpn/zanvivpn-service \
    "$(ct readlink "/proc/$(unit_property MainPID)/exe")"
  ct rm -f /opt/zanvivpn/zanvivpn-core /opt/zanvivpn/sing-box
  local out
  out=$(ct dpkg -r zanvivpn 2>&1)
  expect "dpkg -r succeeds: $out" test $? -eq 0
  local path
  for path in /opt/zanvivpn /etc/systemd/system/zanvivpn.service \
      /etc/systemd/system/multi-user.target.wants/zanvivpn.service /run/zanvivpn \
      /usr/share/applications/zanvivpn.desktop /usr/share/icons/hicolor/256x256/apps/zanvivpn.png; do
    expect "$path is gone" ct test ! -e "$path"
  done
  expect_eq "systemd's view of the unit" "not-found" "$(unit_property LoadState)"
  expect_eq "processes of the product" "" "$(ct ps -eo args= | grep '^/opt/zanvivpn/')"
  expect_eq "dpkg's record" "not-installed" \
    "$(ct dpkg-query -W -f='${db:Status-Status}' zanvivpn 2>/dev/null || echo not-installed)"
}
