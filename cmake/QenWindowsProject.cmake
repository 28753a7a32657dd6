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

# GoogleTest from Debian's googletest sources, built for the target, for the
# tests that run under Wine.
macro(qen_add_windows_googletest)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(QEN_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
  add_subdirectory(${QEN_GOOGLETEST_SOURCES} googletest EXCLUDE_FROM_ALL)
endmacro()
