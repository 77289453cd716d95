# Cross-compiles the whole client for 64-bit Windows with MinGW-w64 gcc 14 (posix threads)
# against Qt 6.8.2 for Windows, built with the same compiler (the toolchain archive unpacked
# to /opt/qt6-mingw by tools/windows-root). It runs inside that Debian 13 root, whose Qt host
# tools (moc, rcc, qmlcachegen, ...) are of the same Qt version. The programs use the MinGW
# runtime DLLs that the Qt DLLs use too; the deployed folder carries them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZANVI_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${ZANVI_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZANVI_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZANVI_MINGW_TRIPLE}-windres REQUIRED)

set(ZANVI_QT_WINDOWS /opt/qt6-mingw CACHE PATH "Qt for Windows (MinGW) with QCoro, uriparser, OpenSSL")
set(CMAKE_FIND_ROOT_PATH /usr/${ZANVI_MINGW_TRIPLE} ${ZANVI_QT_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH ${ZANVI_QT_WINDOWS})
# The Qt host tools of the root, of the same version as the target's Qt.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

include(${CMAKE_CURRENT_LIST_DIR}/windows-definitions.cmake)

# The tests run under Wine; GoogleTest is built from source with the target's compiler.
set(ZANVI_WINDOWS_GTEST ON CACHE BOOL "Build GoogleTest from /usr/src/googletest")
find_program(ZANVI_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(ZANVI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZANVI_WINE})
endif()

# System libraries of the os seam (MSVC builds name them with #pragma comment),
# after the platform's usual ones.
set(ZANVI_WINDOWS_LIBRARIES
    "-lws2_32 -lwininet -lcrypt32 -lshell32 -lole32 -loleaut32 -luuid -ladvapi32 -luser32 -lkernel32")
set(CMAKE_C_STANDARD_LIBRARIES "${ZANVI_WINDOWS_LIBRARIES}" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "${ZANVI_WINDOWS_LIBRARIES}" CACHE STRING "")

# pkg-config finds the target's packages only (cpp-httplib's header, made by tools/windows-root),
# never the build machine's Linux ones.
set(ENV{PKG_CONFIG_LIBDIR} /opt/windows-pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
