# Cross-builds nthroots.exe for 64-bit Windows with Debian's mingw-w64
# (the -posix compilers: the win32 thread model has no std::mutex, which
# GoogleTest needs). The exe is linked statically and imports only system DLLs.
# Tests run under wine through the crosscompiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NTHROOTS_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${NTHROOTS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NTHROOTS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NTHROOTS_MINGW_TRIPLE}-windres)

# The sysroot, and the GoogleTest built with this file (scripts/test_windows.sh
# installs it under the build folder and adds it to CMAKE_PREFIX_PATH).
set(CMAKE_FIND_ROOT_PATH /usr/${NTHROOTS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(NTHROOTS_WINE wine)
if(NTHROOTS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NTHROOTS_WINE})
endif()
