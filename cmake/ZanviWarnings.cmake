# One set of warnings for every target of the project.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wimplicit-fallthrough)
  if(ZANVI_WERROR)
    add_compile_options(-Werror)
  endif()
elseif(MSVC)
  add_compile_options(/W4 /utf-8)
  if(ZANVI_WERROR)
    add_compile_options(/WX)
  endif()
endif()

# One tree builds with Qt 6.4 (Debian 12) and Qt 6.8 (Windows): warn only about what was
# deprecated by the oldest of them, since the newer forms do not exist there yet.
add_compile_definitions(QT_WARN_DEPRECATED_UP_TO=0x060400 QT_DEPRECATED_WARNINGS_SINCE=0x060400)
