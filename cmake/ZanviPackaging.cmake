# The Debian package, made from this build tree by
#   cpack --config <build>/CPackConfig.cmake
# It holds exactly what `cmake --install` lays out: the programs under /opt/zanvivpn, the
# desktop entry and the icon, all owned by root. The outside core is never part of it.
if(WIN32)
  return()
endif()

# Installing and packaging take what the build made; they never start a build of their own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanvivpn)
set(CPACK_PACKAGE_VENDOR "Zanvi")
set(CPACK_PACKAGE_CONTACT "Zanvi VPN <support@zanvi.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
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
# The shared libraries come from dpkg-shlibdeps; the rest is loaded at run time: the window's
# QML modules, GIO's settings schema for the system proxy (dlopen'ed) and the platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-dialogs, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-templates, qml6-module-qtquick-window, qt6-qpa-plugins")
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
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/linux/deb/desktop_files.cmake)

include(CPack)
