# The targets were made from source by cmake/WindowsGTest.cmake.
if(NOT TARGET GTest::gtest_main)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "include(WindowsGTest) must run before find_package(GTest)")
endif()
