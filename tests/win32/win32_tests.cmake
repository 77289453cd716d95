# The targets of the Win32 tests. Included once, either from this folder's
# CMakeLists.txt or, while the tests list does not name the folder yet, by
# cmake/WindowsGTest.cmake at the end of the configuration.
get_property(zanvi_win32_tests_added GLOBAL PROPERTY ZANVI_WIN32_TESTS_ADDED)
if(zanvi_win32_tests_added OR NOT WIN32 OR NOT ZANVI_BUILD_TESTS OR NOT COMMAND zanvi_add_gtest)
  return()
endif()
set_property(GLOBAL PROPERTY ZANVI_WIN32_TESTS_ADDED TRUE)

# A stand-in core and helper the tests start as a child program.
add_executable(win32-test-helper ${CMAKE_CURRENT_LIST_DIR}/test_helper.cpp)
target_link_libraries(win32-test-helper PRIVATE zanvi_os)
target_include_directories(win32-test-helper PRIVATE ${PROJECT_SOURCE_DIR})
# It stands in for the host and the core beside the service, which starts it with no DLL path.
if(MINGW)
  target_link_options(win32-test-helper PRIVATE -static)
endif()

# A program carrying the host program's resources, which the tests read back: the host itself
# needs Qt and is not part of this build.
include(${PROJECT_SOURCE_DIR}/host/window/win32/resources.cmake)
add_executable(host-resources-probe ${CMAKE_CURRENT_LIST_DIR}/host_resources_probe.cpp)
zanvi_add_host_resources(host-resources-probe)

zanvi_add_gtest(win32_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/win_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/scripted_server.h
    ${CMAKE_CURRENT_LIST_DIR}/child_launch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_check_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facilities_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_proxy_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_pipe_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_protection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/winsock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/internet_block_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/unit/service/block_rules_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/unit/service/service_request_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/service_command_line_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_chrome_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_resources_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/real_core_test.cpp
  LIBS zanvi_host_module zanvi_service version
  LABELS unit)
add_dependencies(win32_tests win32-test-helper zanvivpn-service host-resources-probe)
# Every program lands in one folder: the tests find these beside themselves.
target_compile_definitions(win32_tests PRIVATE
  ZANVI_TEST_HELPER_PROGRAM="$<TARGET_FILE_NAME:win32-test-helper>"
  ZANVI_TEST_SERVICE_PROGRAM="$<TARGET_FILE_NAME:zanvivpn-service>"
  ZANVI_TEST_HOST_RESOURCES_PROGRAM="$<TARGET_FILE_NAME:host-resources-probe>")
# The shipped TUN configuration lies beside the tests, as it lies beside the service.
configure_file(${PROJECT_SOURCE_DIR}/packaging/sing-box-tun.json
               ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sing-box-tun.json COPYONLY)
