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

# Minizip's sources: Debian ships its headers only for Linux, but zlib's
# contrib/minizip travels inside the binutils sources (Debian's
# binutils-source); only the files the package core uses are taken out.
macro(qen_add_windows_minizip)
  set(QEN_MINIZIP_ARCHIVE "" CACHE FILEPATH "A tar archive holding zlib/contrib/minizip (default: binutils-source's)")
  set(QEN_MINIZIP_SOURCES "" CACHE PATH "A folder with minizip's zip.c, unzip.c and ioapi.c, instead of the archive")
  set(_minizip_files zip.c zip.h unzip.c unzip.h ioapi.c ioapi.h crypt.h)
  if(QEN_MINIZIP_SOURCES)
    set(_minizip ${QEN_MINIZIP_SOURCES})
  else()
    if(NOT QEN_MINIZIP_ARCHIVE)
      file(GLOB QEN_MINIZIP_ARCHIVE /usr/src/binutils/binutils-*.tar.*)
    endif()
    if(NOT QEN_MINIZIP_ARCHIVE)
      message(FATAL_ERROR "no minizip sources: install Debian's binutils-source or set QEN_MINIZIP_SOURCES")
    endif()
    list(GET QEN_MINIZIP_ARCHIVE 0 _archive)
    set(_minizip ${CMAKE_BINARY_DIR}/minizip)
    if(NOT EXISTS ${_minizip}/zip.c)
      set(_patterns "")
      foreach(f ${_minizip_files})
        list(APPEND _patterns "*/zlib/contrib/minizip/${f}")
      endforeach()
      # GNU tar: the archive links some files twice, which CMake's own extraction refuses.
      find_program(TAR_EXECUTABLE tar REQUIRED NO_CMAKE_FIND_ROOT_PATH)
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/minizip-unpacked)
      execute_process(COMMAND ${TAR_EXECUTABLE} -xf ${_archive} --wildcards ${_patterns}
                      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/minizip-unpacked RESULT_VARIABLE _rc ERROR_VARIABLE _err)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "could not take minizip out of ${_archive}: ${_err}")
      endif()
      file(GLOB_RECURSE _found ${CMAKE_BINARY_DIR}/minizip-unpacked/*/zlib/contrib/minizip/zip.c)
      if(NOT _found)
        message(FATAL_ERROR "${_archive} holds no zlib/contrib/minizip")
      endif()
      get_filename_component(_found_dir ${_found} DIRECTORY)
      foreach(f ${_minizip_files})
        file(COPY ${_found_dir}/${f} DESTINATION ${_minizip})
      endforeach()
      file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/minizip-unpacked)
    endif()
  endif()
  add_library(qen_minizip STATIC ${_minizip}/zip.c ${_minizip}/unzip.c ${_minizip}/ioapi.c)
  target_include_directories(qen_minizip SYSTEM PUBLIC ${_minizip})
  target_link_libraries(qen_minizip PUBLIC ZLIB::ZLIB)
  target_compile_options(qen_minizip PRIVATE -w) # not ours to warn about
endmacro()

# Firebird's headers come from Debian's firebird-dev and handle Windows
# themselves, but Interface.h includes ibase.h, which Debian keeps in
# /usr/include beside the host's C headers; only these few are taken over,
# as the target firebird_headers.
macro(qen_add_windows_firebird_headers)
  set(_fb_host /usr/include)
  set(_fb_staged ${CMAKE_BINARY_DIR}/firebird-include)
  foreach(header firebird/Interface.h firebird/IdlFbInterfaces.h firebird/Message.h ibase.h iberror.h ib_util.h)
    if(NOT EXISTS ${_fb_host}/${header})
      message(FATAL_ERROR "${_fb_host}/${header} is missing (Debian package firebird-dev)")
    endif()
    configure_file(${_fb_host}/${header} ${_fb_staged}/${header} COPYONLY)
  endforeach()
  # Message.h builds its messages with Boost's preprocessor library, headers
  # that include only each other; staged whole beside Firebird's.
  if(NOT EXISTS ${_fb_host}/boost/preprocessor/seq/for_each_i.hpp)
    message(FATAL_ERROR "${_fb_host}/boost/preprocessor is missing (Debian package libboost-dev)")
  endif()
  file(COPY ${_fb_host}/boost/preprocessor DESTINATION ${_fb_staged}/boost)
  add_library(firebird_headers INTERFACE)
  target_include_directories(firebird_headers SYSTEM INTERFACE ${_fb_staged})
endmacro()
