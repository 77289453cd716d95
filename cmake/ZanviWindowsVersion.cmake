# zanvi_add_version_resource(<target> <program name> <description>): the program's version
# resource (cmake/windows/version.rc.in), the same for every program of the project.
set(ZANVI_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/windows/version.rc.in)

function(zanvi_add_version_resource target name description)
  set(ZANVI_RC_NAME ${name})
  set(ZANVI_RC_DESCRIPTION ${description})
  set(ZANVI_RC_VERSION_TEXT
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}+${PROJECT_VERSION_TWEAK}")
  set(out ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${ZANVI_VERSION_RC_TEMPLATE} ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
