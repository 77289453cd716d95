# The Debian package: what it holds, what lintian and AppStream say of it, that it installs
# into a bare Debian 12 with its Depends, and that removing it leaves nothing of the product
# behind.

appstream_id=com.zanvivpn.client
# path and mode of every entry the package must hold, and nothing else
package_entries=(
  "./opt/zanvivpn/ drwxr-xr-x"
  "./opt/zanvivpn/sing-box -rwxr-xr-x"
  "./opt/zanvivpn/sing-box-tun.json -rw-r--r--"
  "./opt/zanvivpn/zanvivpn -rwxr-xr-x"
  "./opt/zanvivpn/zanvivpn-cli -rwxr-xr-x"
  "./opt/zanvivpn/zanvivpn-core -rwxr-xr-x"
  "./opt/zanvivpn/zanvivpn-service -rwxr-xr-x"
  "./opt/zanvivpn/zanvivpn-sound.so -rw-r--r--"
  "./usr/bin/zanvivpn-cli lrwxrwxrwx"
  "./usr/share/applications/zanvivpn.desktop -rw-r--r--"
  "./usr/share/doc/zanvivpn/changelog.gz -rw-r--r--"
  "./usr/share/doc/zanvivpn/copyright -rw-r--r--"
  "./usr/share/icons/hicolor/256x256/apps/zanvivpn.png -rw-r--r--"
  "./usr/share/lintian/overrides/zanvivpn -rw-r--r--"
  "./usr/share/man/man1/zanvivpn-cli.1.gz -rw-r--r--"
  "./usr/share/metainfo/$appstream_id.metainfo.xml -rw-r--r--"
)

# package_file PATH: one file of the package, from the package itself.
package_file() {
  dpkg-deb --fsys-tarfile "$payload/zanvivpn.deb" | tar -xOf - ".$1"
}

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
  # Qt Multimedia through the sound module; libsecret and libcrypto, which the secure store
  # loads only when it needs them, by name.
  local depends library
  depends=$(dpkg-deb -f "$payload/zanvivpn.deb" Depends)
  for library in libqt6quick6 libqt6multimedia6 libsecret-1-0 libssl3; do
    expect_match "Depends names $library" "$library" "$depends"
  done
  expect_match "/usr/bin/zanvivpn-cli leads to the installed program" \
    "./usr/bin/zanvivpn-cli -> /opt/zanvivpn/zanvivpn-cli" "$listing"
  local desktop
  desktop=$(package_file /usr/share/applications/zanvivpn.desktop)
  expect_match "the desktop entry starts the installed program" "Exec=/opt/zanvivpn/zanvivpn" \
    "$desktop"
  expect_match "the desktop entry's icon" "Icon=zanvivpn" "$desktop"

  # The core inside: the pinned version, with its licence and where its source is.
  local pinned description copyright
  pinned=$("$source_dir/tools/build-core" --version)
  description=$(dpkg-deb -f "$payload/zanvivpn.deb" Description)
  expect_match "the description names the core" "sing-box $pinned," "$description"
  expect_eq "zanvivpn-core and sing-box are the same program" \
    "$(package_file /opt/zanvivpn/sing-box | sha256sum)" \
    "$(package_file /opt/zanvivpn/zanvivpn-core | sha256sum)"
  expect "the description has no missing-core warning" \
    test "${description#*WITHOUT THE PROXY CORE}" = "$description"
  copyright=$(package_file /usr/share/doc/zanvivpn/copyright)
  expect_match "the copyright is machine-readable" \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$copyright"
  expect_match "the copyright covers the core's two names" \
    "Files: opt/zanvivpn/zanvivpn-core opt/zanvivpn/sing-box" "$copyright"
  expect_match "the copyright says where the core's source is" \
    " github.com/sagernet/sing-box version v$pinned" "$copyright"
  expect_match "the copyright holds the core's licence" "the Free Software Foundation, either version 3" \
    "$copyright"
  expect_match "the changelog's entry is this version's" \
    "zanvivpn ($(dpkg-deb -f "$payload/zanvivpn.deb" Version))" \
    "$(package_file /usr/share/doc/zanvivpn/changelog.gz | gzip -dc | head -n 1)"
}

# lintian finds nothing but what the overrides file accepts, and every override is needed;
# the AppStream file passes appstreamcli. Both run here, on the package file.
scenario_package_lint() {
  local tools=()
  command -v lintian >/dev/null || tools+=(lintian)
  command -v appstreamcli >/dev/null || tools+=(appstream)
  if [ ${#tools[@]} -gt 0 ]; then
    echo "system: installing ${tools[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tools[@]}" \
      >"$work/apt-lint.log" 2>&1 || { expect "install ${tools[*]}" false; return 1; }
  fi
  local report findings overridden tag
  report=$(lintian --show-overrides --tag-display-limit 0 "$payload/zanvivpn.deb" 2>&1)
  # Errors and warnings, as lintian shows by default; its informational tags are not asked for.
  findings=$(grep -E '^[EW]: ' <<<"$report")
  expect_eq "lintian's findings beyond the overrides" "" "$findings"
  overridden=$(grep '^O: ' <<<"$report")
  for tag in $(package_file /usr/share/lintian/overrides/zanvivpn | awk '$1 == "zanvivpn:" { print $2 }'); do
    expect_match "the override of $tag is needed" "O: zanvivpn: $tag" "$overridden"
  done
  package_file "/usr/share/metainfo/$appstream_id.metainfo.xml" >"$work/$appstream_id.metainfo.xml"
  local validation
  validation=$(appstreamcli validate --no-net --pedantic "$work/$appstream_id.metainfo.xml" 2>&1)
  expect "appstreamcli validate passes: $validation" test $? -eq 0
}

scenario_package_install() {
  local out
  out=$(ct dpkg -i /bench/zanvivpn.deb 2>&1)
  expect "dpkg -i succeeds: $out" test $? -eq 0 || return 1
  expect_eq "the package's state" "install ok installed" \
    "$(ct dpkg-query -W -f='${Status}' zanvivpn)"
  expect_eq "libraries the programs miss" "" \
    "$(ct sh -c 'cd /opt/zanvivpn && ldd zanvivpn zanvivpn-service zanvivpn-sound.so' | grep 'not found')"
  expect_eq "owner and mode of the installed folder" "root:root 755" \
    "$(ct stat -c '%U:%G %a' /opt/zanvivpn)"
  expect_match "zanvivpn-cli is on the PATH" "Usage:" "$(ct zanvivpn-cli --help)"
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
  local out
  out=$(ct dpkg -r zanvivpn 2>&1)
  expect "dpkg -r succeeds: $out" test $? -eq 0
  local path
  for path in /opt/zanvivpn /etc/systemd/system/zanvivpn.service \
      /etc/systemd/system/multi-user.target.wants/zanvivpn.service /run/zanvivpn \
      /usr/bin/zanvivpn-cli /usr/share/applications/zanvivpn.desktop \
      /usr/share/icons/hicolor/256x256/apps/zanvivpn.png /usr/share/doc/zanvivpn \
      /usr/share/man/man1/zanvivpn-cli.1.gz /usr/share/lintian/overrides/zanvivpn \
      "/usr/share/metainfo/$appstream_id.metainfo.xml"; do
    expect "$path is gone" ct test ! -e "$path"
  done
  expect_eq "systemd's view of the unit" "not-found" "$(unit_property LoadState)"
  expect_eq "the firewall's ruleset (no kill switch block)" "" "$(ct nft list ruleset 2>&1)"
  expect_eq "processes of the product" "" "$(ct ps -eo args= | grep '^/opt/zanvivpn/')"
  expect_eq "dpkg's record" "not-installed" \
    "$(ct dpkg-query -W -f='${db:Status-Status}' zanvivpn 2>/dev/null || echo not-installed)"
}
