# bare_window: a bare Qt Quick window with the app's font files, the figure the whole program's
# start is held against. It needs no benchmark library, so the Windows build makes it too, for
# the start under Wine (bench/start/wine-start).
find_package(Qt6 REQUIRED COMPONENTS Gui Qml Quick)
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE zanvi_start_trace Qt6::Gui Qt6::Qml Qt6::Quick)
qt_add_resources(bare_window "bare_window"
  PREFIX "/"
  BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES ${CMAKE_CURRENT_LIST_DIR}/bare_window.qml)
set(bare_window_font_dir ${PROJECT_SOURCE_DIR}/app/assets/fonts)
set(bare_window_fonts
  IBMPlexSans_400Regular.ttf IBMPlexSans_500Medium.ttf IBMPlexSans_600SemiBold.ttf
  JetBrainsMono_400Regular.ttf JetBrainsMono_500Medium.ttf JetBrainsMono_700Bold.ttf
  Oswald_400Regular.ttf Oswald_500Medium.ttf Oswald_700Bold.ttf)
list(TRANSFORM bare_window_fonts PREPEND ${bare_window_font_dir}/)
qt_add_resources(bare_window "bare_window_fonts"
  PREFIX "/fonts"
  BASE ${bare_window_font_dir}
  FILES ${bare_window_fonts})
if(WIN32)
  # A window program, as zanvivpn.exe is: no console of its own under Windows.
  set_target_properties(bare_window PROPERTIES WIN32_EXECUTABLE ON)
endif()
