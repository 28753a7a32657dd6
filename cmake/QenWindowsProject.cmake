# What the Windows builds (engine/windows, src/windows) set alike: they are
# configured with a mingw-w64 toolchain file, in the project's language.
if(NOT WIN32)
  message(FATAL_ERROR "configure with one of the toolchain files in cmake/")
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
