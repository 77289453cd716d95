# Run by CPack on the staged package tree, before it is packed.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

# A Debian package never owns files under /usr/local: the shared files and the command line's
# link (installed under /usr/local by default) move to /usr, where the system looks for
# packaged ones.
file(GLOB_RECURSE staged_local LIST_DIRECTORIES false "${staged}/usr/local/*")
foreach(from IN LISTS staged_local)
  file(RELATIVE_PATH relative "${staged}/usr/local" "${from}")
  get_filename_component(folder "${staged}/usr/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(RENAME "${from}" "${staged}/usr/${relative}")
endforeach()
file(REMOVE_RECURSE "${staged}/usr/local")

# Debian keeps manual pages and changelogs compressed at the highest level, without the
# file's name or time in the header (so the same files give the same package).
foreach(file usr/share/man/man1/zanvivpn-cli.1 usr/share/doc/zanvivpn/changelog)
  if(EXISTS "${staged}/${file}")
    execute_process(COMMAND gzip -9nf "${staged}/${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip of ${file} failed")
    endif()
  endif()
endforeach()

# The core: a release is never packed without it; any other package without it says so
# loudly here and in its description.
set(core_files "${staged}${CPACK_ZANVI_PREFIX}/zanvivpn-core" "${staged}${CPACK_ZANVI_PREFIX}/sing-box")
if(CPACK_ZANVI_CORE_MISSING)
  if(CPACK_ZANVI_RELEASE)
    message(FATAL_ERROR "A release package carries the core: ${CPACK_ZANVI_CORE_MISSING}")
  endif()
  message(WARNING "\n"
    "**************************************************************************\n"
    "  THIS PACKAGE HAS NO PROXY CORE: it installs, but it cannot connect.\n"
    "  ${CPACK_ZANVI_CORE_MISSING}\n"
    "  Its description says so; do not give it to users.\n"
    "**************************************************************************")
else()
  foreach(core IN LISTS core_files)
    if(NOT EXISTS "${core}")
      message(FATAL_ERROR "The core was configured but is not in the package: ${core}")
    endif()
  endforeach()
endif()
