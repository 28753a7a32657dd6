# Cross-building for Windows with Debian's mingw-w64 (the posix thread model,
# for std::mutex and std::thread). Used through mingw-w64-x86_64.cmake or
# mingw-w64-i686.cmake, which set QEN_MINGW_ARCH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QEN_MINGW_ARCH})
# The one place the triplet is spelled; tools/mingw_tools.sh reads it from here.
set(QEN_MINGW_TRIPLET ${QEN_MINGW_ARCH}-w64-mingw32)
set(_triplet ${QEN_MINGW_TRIPLET})

set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under Wine: wine64 for 64-bit builds, wine (Debian's wine32:i386) for
# 32-bit ones; Debian keeps both out of PATH, in /usr/lib/wine.
if(QEN_MINGW_ARCH STREQUAL "x86_64")
  set(_wine_name wine64)
else()
  set(_wine_name wine)
endif()
find_program(QEN_WINE_${QEN_MINGW_ARCH} NAMES ${_wine_name} PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(QEN_WINE_${QEN_MINGW_ARCH})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEN_WINE_${QEN_MINGW_ARCH}})
endif()
