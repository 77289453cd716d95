# Placeholder for the Windows cross build, which does not build the engine:
# the target exists so configuring succeeds; linking the engine would fail.
if(NOT TARGET uriparser::uriparser)
  add_library(uriparser::uriparser INTERFACE IMPORTED)
endif()
set(uriparser_FOUND TRUE)
