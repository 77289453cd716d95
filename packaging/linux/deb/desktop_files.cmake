# Run by CPack on the staged package tree: a Debian package never owns files under /usr/local,
# so the desktop entry and the icon (installed under /usr/local/share by default) move to
# /usr/share, where the system's desktops look for packaged ones.
file(GLOB_RECURSE staged_local LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/local/share/*")
foreach(from IN LISTS staged_local)
  file(RELATIVE_PATH relative "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/local" "${from}")
  get_filename_component(folder "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(RENAME "${from}" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/${relative}")
endforeach()
file(REMOVE_RECURSE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/local")
