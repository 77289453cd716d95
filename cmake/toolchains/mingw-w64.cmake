# Cross-compiles the Qt-free parts for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64). The POSIX thread model is used because GCC's win32
# model has no std::thread; the C and C++ runtimes and winpthreads are linked
# statically so the programs run without any MinGW DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZANVI_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${ZANVI_MINGW_TRIPLE}-gcc-posix ${ZANVI_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZANVI_MINGW_TRIPLE}-g++-posix ${ZANVI_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZANVI_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZANVI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
include(${CMAKE_CURRENT_LIST_DIR}/windows-definitions.cmake)

# Header-only packages of the build machine serve the target as well.
if(NOT nlohmann_json_DIR AND EXISTS /usr/share/cmake/nlohmann_json)
  set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "")
endif()

# Cross-compiled tests run under Wine; GoogleTest is built from source.
set(ZANVI_WINDOWS_GTEST ON CACHE BOOL "Build GoogleTest from /usr/src/googletest")
find_program(ZANVI_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(ZANVI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZANVI_WINE})
endif()

# The engine (it needs uriparser, which Debian has only for Linux) is not part
# of the Windows cross build, but the root configures every component: a
# placeholder configuration lets that lookup pass. Build only the Qt-free
# targets (tools/windows-tests names them); the engine is never linked here.
set(uriparser_DIR ${CMAKE_CURRENT_LIST_DIR}/../windows-uriparser CACHE PATH "")

# System libraries of the os seam (MSVC builds name them with #pragma comment),
# after the platform's usual ones.
set(ZANVI_WINDOWS_LIBRARIES
    "-lws2_32 -lwininet -lcrypt32 -lshell32 -lole32 -loleaut32 -luuid -ladvapi32 -luser32 -lkernel32")
set(CMAKE_C_STANDARD_LIBRARIES "${ZANVI_WINDOWS_LIBRARIES}" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "${ZANVI_WINDOWS_LIBRARIES}" CACHE STRING "")
