# The Debian package, made from this build tree by
#   cpack --config <build>/CPackConfig.cmake
# It holds exactly what `cmake --install` lays out (packaging/): the programs and the outside
# core under /opt/zanvivpn, the desktop entry, icon, AppStream file, manual page and documents
# under /usr/share, and /usr/bin/zanvivpn-cli, all owned by root.
if(WIN32)
  return()
endif()

# Installing and packaging take what the build made; they never start a build of their own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanvivpn)
set(CPACK_PACKAGE_VENDOR "Zanvi")
set(CPACK_PACKAGE_CONTACT "${ZANVI_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZANVI_SITE_ORIGIN}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
if(ZANVI_PACKAGE_CORE_VERSION)
  set(zanvi_core_words ", and the proxy core sing-box ${ZANVI_PACKAGE_CORE_VERSION}")
else()
  set(zanvi_core_words "")
endif()
# Paragraphs separated by an empty line, lines kept short as Debian wants; CPack indents them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Zanvi VPN connects this computer to the servers of the Zanvi network, or\n"
  "to proxy keys of your own (vless://, vmess://, trojan:// and ss:// share\n"
  "links, also inside subscriptions), with one button. In proxy mode it\n"
  "points the desktop's system proxy at its local proxy core and needs no\n"
  "administrator rights; the full-tunnel mode sends all traffic through a\n"
  "small system service, set up once when it is first used.\n"
  "\n"
  "The package holds the window (zanvivpn), the tunnel service\n"
  "(zanvivpn-service), the command line zanvivpn-cli for checking share\n"
  "links and subscriptions${zanvi_core_words}, all under\n"
  "/opt/zanvivpn.")
if(ZANVI_PACKAGE_CORE_MISSING)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\n"
    "WARNING: THIS IS A DEVELOPER BUILD WITHOUT THE PROXY CORE. It cannot\n"
    "connect until sing-box is put into /opt/zanvivpn as zanvivpn-core and\n"
    "sing-box. Do not give it to users.")
endif()
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The debugging information stays in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# A umask that lets the group write must not reach the package: the service installs only
# from folders that root alone can write.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries come from dpkg-shlibdeps (Qt Multimedia's through the sound module); the
# rest is loaded at run time: the window's QML modules, GIO's settings schema for the system
# proxy (dlopen'ed), the platform plugins, and the secure store's libsecret and libcrypto
# (dlopen'ed when it first needs them), and nft, which the service runs for the kill switch.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-dialogs, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-window, qt6-qpa-plugins, libsecret-1-0, libssl3 | libssl3t64, nftables")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gsettings-desktop-schemas, gnome-keyring")
# The service's unit is written by "zanvivpn-service install", so dpkg does not know it: the
# script run before removal takes it and the core's log folder away, and the one after an
# upgrade installs it again so that the new program runs. (No postrm: with one, dpkg -r would
# keep the package's record for a later purge.)
foreach(script prerm postinst)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/deb/${script}.in
                 ${PROJECT_BINARY_DIR}/package-scripts/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/package-scripts/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Run on the staged tree before it is packed: Debian's places for the shared files, and the
# check that the core is there (or the loud note that it is not).
set(CPACK_ZANVI_CORE_MISSING "${ZANVI_PACKAGE_CORE_MISSING}")
set(CPACK_ZANVI_RELEASE "${ZANVI_RELEASE_PACKAGE}")
set(CPACK_ZANVI_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/linux/deb/debian_layout.cmake)

include(CPack)
