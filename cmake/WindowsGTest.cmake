# GoogleTest for the cross-compiled Windows tests: built from Debian's source
# package (/usr/src/googletest) with the target's compiler, since the build
# machine's libraries are Linux ones. A no-op unless the MinGW toolchain asked
# for it, so it may be included unconditionally.
if(NOT ZANVI_WINDOWS_GTEST OR TARGET GTest::gtest_main)
  return()
endif()
set(ZANVI_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
if(NOT EXISTS ${ZANVI_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${ZANVI_GTEST_SOURCE} (package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${ZANVI_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  # Not our code: the project's warnings-as-errors do not apply to it.
  target_compile_options(${lib} PRIVATE -w)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
# find_package(GTest) then finds this configuration instead of the build
# machine's Linux libraries.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/windows-gtest CACHE PATH "" FORCE)

# The Win32 tests join the build even before tests/CMakeLists.txt lists their
# folder; once it does, the deferred include finds them added and does nothing.
cmake_language(DEFER CALL include ${PROJECT_SOURCE_DIR}/tests/win32/win32_tests.cmake)
