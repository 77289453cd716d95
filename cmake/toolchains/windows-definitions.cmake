# What every Windows build compiles with, whichever compiler: the Windows 10 API level (attribute
# lists, CancelIoEx, GetNamedPipeServerProcessId are declared only from Vista/8 on), the wide
# API names, no min/max macros, and the lean windows.h that leaves winsock2.h to the files that
# include it themselves.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX
                        WIN32_LEAN_AND_MEAN)
