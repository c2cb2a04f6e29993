# Cross-compiling culldirs for 64-bit Windows with mingw-w64 (Debian's
# mingw-w64 packages):
#
#   cmake --preset windows && cmake --build --preset windows
#
# Everything is linked statically, so culldirs.exe and the test programs
# need no DLL beside them.  Programs built here run under Wine, which CMake
# uses to run them (test discovery, ctest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CULLDIRS_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model: GoogleTest needs std::mutex, which the win32
# model of GCC 12 lacks.  culldirs itself uses no threads; the winpthread
# library is linked in statically.
find_program(CMAKE_CXX_COMPILER NAMES ${CULLDIRS_MINGW_PREFIX}-g++-posix ${CULLDIRS_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${CULLDIRS_MINGW_PREFIX}-gcc-posix ${CULLDIRS_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${CULLDIRS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CULLDIRS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# GCC 12 warns of overlapping copies inside libstdc++'s own string code at
# -O3, where there are none (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

find_program(CULLDIRS_WINE NAMES wine wine64)
if(CULLDIRS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CULLDIRS_WINE})
endif()
# List the tests when ctest runs, not while building, so a build needs no
# Wine prefix.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
