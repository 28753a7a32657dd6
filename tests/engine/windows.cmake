# The engine's tests for a Windows build (the presets windows-x64 and windows-x86): those that need no
# Firebird, and the library as a Windows program loads it. Each runs as one
# program, so Wine starts once per program.

set(_engine_testing ${CMAKE_CURRENT_SOURCE_DIR}/../../engine/testing)
# Under a Vietnamese locale Wine's ANSI code page is 1258, and with a UTF-8
# locale it keeps non-ASCII file names. The locale is built here, for these
# tests only (Debian's locales package has its source).
set(_locale_dir ${CMAKE_BINARY_DIR}/locale)
if(NOT EXISTS ${_locale_dir}/vi_VN.UTF-8/LC_CTYPE)
  find_program(LOCALEDEF localedef REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  file(MAKE_DIRECTORY ${_locale_dir})
  execute_process(COMMAND ${LOCALEDEF} -i vi_VN -f UTF-8 ${_locale_dir}/vi_VN.UTF-8
                  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${_locale_dir}/vi_VN.UTF-8/LC_CTYPE)
    message(FATAL_ERROR "localedef could not build vi_VN.UTF-8 (Debian package locales)")
  endif()
endif()
# Without its debugger Wine ends a crashed program with a failing exit code.
set(_wine_env "WINEDEBUG=-all" "WINEDLLOVERRIDES=winedbg.exe,mscoree,mshtml,winemenubuilder.exe=d"
              "LOCPATH=${_locale_dir}" "LC_ALL=vi_VN.UTF-8")

add_executable(engine_language_test language_test.cpp options_test.cpp service_output_test.cpp)
target_include_directories(engine_language_test PRIVATE ${_engine_testing})
target_link_libraries(engine_language_test PRIVATE IBEScript_core GTest::gtest_main)
add_test(NAME engine_language_test COMMAND engine_language_test)

add_executable(engine_corpus_test corpus_test.cpp)
target_include_directories(engine_corpus_test PRIVATE ${_engine_testing})
target_link_libraries(engine_corpus_test PRIVATE IBEScript_core GTest::gtest_main)
target_compile_definitions(engine_corpus_test PRIVATE IBES_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/corpus")
add_test(NAME engine_corpus_test COMMAND engine_corpus_test)

add_executable(engine_code_page_text_test code_page_text_test.cpp)
target_link_libraries(engine_code_page_text_test PRIVATE IBEScript_core GTest::gtest_main)
add_test(NAME engine_code_page_text_test COMMAND engine_code_page_text_test)

# Loads IBEScript.dll by name from its own folder, as the program does; links nothing of it.
add_executable(engine_loader_test windows_loader_test.cpp)
target_link_libraries(engine_loader_test PRIVATE IBEScript_api GTest::gtest_main normaliz)
add_dependencies(engine_loader_test IBEScript)
add_test(NAME engine_loader_test COMMAND engine_loader_test)

foreach(t engine_language_test engine_corpus_test engine_code_page_text_test engine_loader_test)
  target_link_options(${t} PRIVATE -static)
  set_tests_properties(${t} PROPERTIES ENVIRONMENT "${_wine_env}")
endforeach()
