# zanvi_add_host_resources(<target>): gives a Windows program the host's resources — icon 101,
# the version (from the project's version: 0.2.1.6 is shown as "0.2.1+6") and the manifest
# (as invoker, per-monitor v2 DPI awareness, Windows 10 and later). Used by the host program
# and by the Win32 tests, which read the resources back from a small program carrying them.
set(ZANVI_HOST_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(zanvi_add_host_resources target)
  set(out ${CMAKE_BINARY_DIR}/host-resources)
  set(ZANVI_HOST_ICON ${ZANVI_HOST_RESOURCE_DIR}/zanvivpn.ico)
  set(ZANVI_HOST_MANIFEST ${out}/zanvivpn.manifest)
  configure_file(${ZANVI_HOST_RESOURCE_DIR}/zanvivpn.manifest.in ${ZANVI_HOST_MANIFEST} @ONLY)
  configure_file(${ZANVI_HOST_RESOURCE_DIR}/zanvivpn.rc.in ${out}/zanvivpn.rc @ONLY)
  zanvi_add_version_resource(${target} zanvivpn "Zanvi VPN")
  # The Windows platform modules enable RC along with C++ for MinGW and MSVC alike.
  target_sources(${target} PRIVATE ${out}/zanvivpn.rc)
  if(MSVC)
    # The MSVC linker embeds a .manifest source itself; a second one in the .rc would clash.
    target_sources(${target} PRIVATE ${ZANVI_HOST_MANIFEST})
  else()
    set_property(SOURCE ${out}/zanvivpn.rc APPEND PROPERTY COMPILE_DEFINITIONS ZANVI_EMBED_MANIFEST)
    set_property(SOURCE ${out}/zanvivpn.rc APPEND PROPERTY OBJECT_DEPENDS
                 ${ZANVI_HOST_ICON} ${ZANVI_HOST_MANIFEST})
  endif()
endfunction()
