# The native Windows build with MSVC: run from a Visual Studio x64 developer prompt (cl, link and
# rc on PATH). Qt 6 for MSVC and the other libraries (nlohmann_json, uriparser, QCoro6, OpenSSL)
# come from the prefixes in QTDIR and ZANVI_DEPS, which the windows-msvc preset puts on
# CMAKE_PREFIX_PATH. Warnings (/W4 /utf-8, /WX) come from cmake/ZanviWarnings.cmake.
set(CMAKE_C_COMPILER cl)
set(CMAKE_CXX_COMPILER cl)
include(${CMAKE_CURRENT_LIST_DIR}/windows-definitions.cmake)
