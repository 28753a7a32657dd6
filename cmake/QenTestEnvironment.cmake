# QEN_TEST_ENV for every discovered test. This CMake's gtest_discover_tests
# hands only the first item of a list in PROPERTIES to its tests (the rest
# becomes properties of their own), so the discovered tests would run with
# QT_QPA_PLATFORM alone, in the user's home. An include file after the
# discovered tests' own, in each folder that has some, sets the whole list
# on each list of discovered tests (<target>_TESTS) as environment changes.
# Each of those tests gets a runtime folder of its own below runtime_root,
# made there once the run's home is laid out: the embedded engine keeps its
# lock files in it, and a test that stops or kills a process of the engine
# (a worker made to hang, a program killed mid-command) would otherwise hold
# up every test of the run that shares its lock files.
function(qen_discovered_tests_environment root runtime_root)
  set(changes "")
  foreach(pair IN LISTS QEN_TEST_ENV)
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} name)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${pair}" ${start} -1 value)
    list(APPEND changes "${name}=set:${value}")
  endforeach()
  set(script ${CMAKE_BINARY_DIR}/qen_test_environment.cmake)
  file(WRITE ${script} "# Made by cmake/QenTestEnvironment.cmake.
get_cmake_property(_qen_variables VARIABLES)
foreach(_qen_list IN LISTS _qen_variables)
  set(_qen_tests \"\${\${_qen_list}}\")
  if(_qen_list MATCHES \"_TESTS$\" AND _qen_tests)
    foreach(_qen_test IN LISTS \${_qen_list})
      string(MD5 _qen_id \"\${_qen_test}\")
      string(SUBSTRING \"\${_qen_id}\" 0 16 _qen_id)
      set(_qen_runtime \"${runtime_root}/\${_qen_id}\")
      file(MAKE_DIRECTORY \"\${_qen_runtime}\")
      file(CHMOD \"\${_qen_runtime}\" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
      set_tests_properties(\"\${_qen_test}\" PROPERTIES ENVIRONMENT_MODIFICATION
        \"${changes};XDG_RUNTIME_DIR=set:\${_qen_runtime}\")
    endforeach()
    unset(\${_qen_list})
  endif()
endforeach()
")
  set(folders ${root})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(includes DIRECTORY ${folder} PROPERTY TEST_INCLUDE_FILES)
    if(includes)
      set_property(DIRECTORY ${folder} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
