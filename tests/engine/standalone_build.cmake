# The engine builds on its own, with nothing of the program: configures
# engine/ into a fresh folder and builds it, then checks that the library
# exports exactly its two entry points.
cmake_policy(SET CMP0007 NEW)
#   cmake -DENGINE_DIR=... -DBINARY_DIR=... -DGENERATOR=... -DCXX=... -DC=... -DNM=... -P standalone_build.cmake
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${ENGINE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C} -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake -S engine failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j 4
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --build of the engine alone failed:\n${out}")
endif()
set(library ${BINARY_DIR}/libIBEScript.so)
if(NOT EXISTS ${library})
  message(FATAL_ERROR "no ${library} after the build")
endif()
execute_process(COMMAND ${NM} -D --defined-only ${library} RESULT_VARIABLE rc OUTPUT_VARIABLE symbols)
string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] ([^\n]+)\n" "\\1;" exported "${symbols}")
list(REMOVE_ITEM exported "")
list(SORT exported)
if(NOT rc EQUAL 0 OR NOT exported STREQUAL "Connect;ExecScriptText2")
  message(FATAL_ERROR "the library alone exports \"${exported}\", not Connect and ExecScriptText2")
endif()
message(STATUS "engine/ configured and built on its own: ${library} exports Connect and ExecScriptText2")
file(REMOVE_RECURSE ${BINARY_DIR})
