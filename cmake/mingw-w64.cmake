# Cross-building the Windows version on Debian with its mingw-w64 toolchain
# (package mingw-w64, the POSIX-threads variant of the compilers):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DARVENTO_BUILD_GUI=OFF [-DCMAKE_FIND_ROOT_PATH=<prefix of libraries built for Windows>]
#
# Programs are linked statically, so a test runs under Wine (the emulator
# CMake and ctest put in front of it) without any DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ARVENTO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ARVENTO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ARVENTO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ARVENTO_MINGW_TRIPLE}-windres)

# Headers, libraries and packages only from the Windows side; a prefix given
# on the command line (GoogleTest built with this file) is searched as well.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ARVENTO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(ARVENTO_WINE wine)
if(ARVENTO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ARVENTO_WINE})
endif()
