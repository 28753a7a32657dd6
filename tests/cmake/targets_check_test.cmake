cmake_minimum_required(VERSION 3.25)
# Configures the fixture once per case: the sound one must pass, each broken
# one must fail with its own message.
#   cmake -DQEN_TARGETS=<QenTargets.cmake> -DFIXTURE=<folder> -DWORK=<folder> -P targets_check_test.cmake
set(cases
  "sound|"
  "unlinked|qen_mid includes headers of qen_low, which it does not link"
  "transitive|qen_top includes headers of qen_low, which it does not link"
  "unused|qen_mid links qen_other but includes none of its headers"
  "unlisted|includes \"low/stray.h\", a header that no target lists"
  "angle|qen_angle includes headers of qen_low, which it does not link")
file(REMOVE_RECURSE ${WORK})
set(failures "")
foreach(c ${cases})
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 name)
  list(GET c 1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -DCASE=${name} -DQEN_TARGETS=${QEN_TARGETS}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: refused: ${said}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${name}: accepted")
  else()
    string(FIND "${said}" "${expected}" at)
    if(at LESS 0)
      list(APPEND failures "${name}: refused, but not with \"${expected}\": ${said}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
