# What the Windows build finds and sets, included by the top-level
# CMakeLists.txt when it is configured with a mingw-w64 toolchain file
# (cmake --preset windows-x64 or windows-x86): the libraries Debian has no
# mingw build of, from their sources; the Qt and Firebird kits from the cache;
# the install of the program's folder; the tests' Wine settings.
if(NOT WIN32)
  message(FATAL_ERROR "configure with one of the toolchain files in cmake/")
endif()

# Every program and DLL of the build in one folder, as they are installed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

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

# zlib from Debian's libz-mingw-w64-dev, linked in.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
qen_add_windows_minizip()
qen_add_windows_firebird_headers()

# The whole program for 64-bit Windows; the 32-bit build has the engine
# library and the layers without Qt, with their tests.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_program_default ON)
else()
  set(_program_default OFF)
endif()
option(QEN_WINDOWS_PROGRAM "Build the program (needs the Qt and Firebird kits)" ${_program_default})
set(QEN_PROGRAM ${QEN_WINDOWS_PROGRAM})
if(QEN_PROGRAM AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(FATAL_ERROR "the Windows program is built for x86-64 only (cmake/mingw-w64-x86_64.cmake)")
endif()
if(NOT QEN_PROGRAM)
  # Programs that run on a bare Windows: the C and C++ runtimes inside.
  add_link_options(-static)
endif()

# The kits: Qt (tools/windows_qt.sh) and Firebird (tools/windows_firebird.sh),
# built from Debian's sources into the cache QEN_KIT_CACHE; each script names
# the folder of the kit its recipe makes. QEN_QT_KIT and QEN_FIREBIRD_KIT set
# instead take a kit from elsewhere.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_kit_cache_default $ENV{XDG_CACHE_HOME}/qen10lic)
else()
  set(_kit_cache_default $ENV{HOME}/.cache/qen10lic)
endif()
set(QEN_KIT_CACHE ${_kit_cache_default} CACHE PATH "Where tools/windows_qt.sh and tools/windows_firebird.sh keep their kits")
function(qen_find_kit variable script what)
  if(${variable})
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QEN_KIT_CACHE=${QEN_KIT_CACHE}
                          bash ${PROJECT_SOURCE_DIR}/tools/${script} --find
                  OUTPUT_VARIABLE _kit ERROR_VARIABLE _said RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0 OR NOT IS_DIRECTORY "${_kit}")
    message(FATAL_ERROR "${what}: ${_said}")
  endif()
  set(${variable} ${_kit} CACHE PATH "${what} (found in QEN_KIT_CACHE by tools/${script})" FORCE)
endfunction()
if(QEN_PROGRAM)
  qen_find_kit(QEN_QT_KIT windows_qt.sh "Qt for Windows")
  qen_find_kit(QEN_FIREBIRD_KIT windows_firebird.sh "Firebird for Windows")
  message(STATUS "Qt for Windows: ${QEN_QT_KIT}")
  message(STATUS "Firebird for Windows: ${QEN_FIREBIRD_KIT}")
  # Qt's build tools are the host's (Debian's qt6-base-dev-tools, the same version).
  list(APPEND CMAKE_FIND_ROOT_PATH ${QEN_QT_KIT})
  list(APPEND CMAKE_PREFIX_PATH ${QEN_QT_KIT})
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  # Qt's DLLs use the shared C++ runtime; the program does too, so that one
  # runtime serves both sides of every call (and of every exception).
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test)
  # The mingw runtime the program's folder carries beside Qt's DLLs.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(QEN_MINGW_RUNTIME_DIR ${_libstdcxx} DIRECTORY)
  set(QEN_MINGW_RUNTIME_DLLS ${QEN_MINGW_RUNTIME_DIR}/libstdc++-6.dll ${QEN_MINGW_RUNTIME_DIR}/libgcc_s_seh-1.dll
      /usr/${QEN_MINGW_TRIPLET}/lib/libwinpthread-1.dll)
endif()

enable_testing()
qen_add_windows_googletest()
# Under a UTF-8 locale Wine keeps non-ASCII file names; without its debugger
# it ends a crashed program with a failing exit code.
set(QEN_WINE_ENV "LC_ALL=C.UTF-8" "WINEDEBUG=-all" "WINEDLLOVERRIDES=winedbg.exe,mscoree,mshtml,winemenubuilder.exe=d")
# The memory loader's tests and benchmark load the engine library of this build.
set(QEN_ENGINE_DLL $<TARGET_FILE:IBEScript>)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(QEN_PACK_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR} CACHE STRING "" FORCE)
  set(QEN_PACK_LARGE_TEST ON CACHE BOOL "" FORCE)
endif()

# Windows keeps each program's own name; everything goes into the one folder.
function(qen_install_program target name)
  install(TARGETS ${target} RUNTIME DESTINATION .)
endfunction()

# A program's resources (resources/windows/program.rc.in): its version with a
# Vietnamese description; ICON: the program's icon (cmake/QenIcons.cmake);
# MANIFEST: resources/windows/qen10lic.manifest, for the programs that run
# Firebird's engine (UTF-8 as their code page, see docs/windows.md).
function(qen_windows_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "ICON;MANIFEST" "" "")
  get_target_property(QEN_RC_NAME ${target} OUTPUT_NAME)
  if(NOT QEN_RC_NAME)
    set(QEN_RC_NAME ${target})
  endif()
  set(QEN_RC_DESCRIPTION ${description})
  set(QEN_RC_ICON_LINE "")
  set(QEN_RC_MANIFEST_LINE "")
  set(depends ${QEN_RESOURCES_DIR}/windows/program.rc.in)
  if(arg_ICON)
    set(QEN_RC_ICON_LINE "1 ICON \"${QEN_PROGRAM_ICON_ICO}\"")
    list(APPEND depends ${QEN_PROGRAM_ICON_ICO})
    add_dependencies(${target} qen_program_icon)
  endif()
  if(arg_MANIFEST)
    set(QEN_RC_MANIFEST_LINE "1 24 \"${QEN_RESOURCES_DIR}/windows/qen10lic.manifest\"")
    list(APPEND depends ${QEN_RESOURCES_DIR}/windows/qen10lic.manifest)
  endif()
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${QEN_RESOURCES_DIR}/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The window's tests, labelled "window", called at the end of their folder
# (tests/windows): they load Qt's DLLs, its plugins beside them, and the mingw
# runtime through Wine's search path; the grid's beside Firebird's kit, copied
# into the tree's firebird-bin.
function(qen_windows_window_tests)
  set(paths ${QEN_QT_KIT}/bin ${QEN_MINGW_RUNTIME_DIR} /usr/${QEN_MINGW_TRIPLET}/lib)
  set(winepath "")
  foreach(p ${paths})
    string(REPLACE "/" "\\" p "Z:${p}")
    list(APPEND winepath "${p}")
  endforeach()
  list(JOIN winepath "\\;" winepath)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "WINEPATH=${winepath}")
    set_property(TEST ${t} APPEND PROPERTY LABELS window)
  endforeach()
  file(COPY ${QEN_FIREBIRD_KIT}/ DESTINATION ${CMAKE_BINARY_DIR}/firebird-bin PATTERN .complete EXCLUDE)
endfunction()
