# Cross-building for Windows with Debian's mingw-w64 (the posix thread model,
# for std::mutex and std::thread). Used through mingw-w64-x86_64.cmake or
# mingw-w64-i686.cmake, which set QEN_MINGW_ARCH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QEN_MINGW_ARCH})
set(_triplet ${QEN_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of 64-bit builds run under Wine (Debian's wine64 keeps it out of PATH).
if(QEN_MINGW_ARCH STREQUAL "x86_64")
  find_program(QEN_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(QEN_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEN_WINE64})
  endif()
endif()
