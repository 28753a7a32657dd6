# Walks every folder added so far, in the order it was added, and for each
# target of ours:
# - links the warning flags (qen_warnings) and the hardening (qen_hardening),
#   so no target is built without them;
# - checks what it links: a target of ours that no folder defines, or one that a
#   folder added later defines, is a configure error naming both. Folders are
#   thus added in dependency order, and a missing one cannot go unnoticed.

function(_qen_collect_dirs dir)
  set_property(GLOBAL APPEND PROPERTY _QEN_DIRS ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    _qen_collect_dirs(${d})
  endforeach()
endfunction()

function(qen_check_targets top)
  set_property(GLOBAL PROPERTY _QEN_DIRS)
  _qen_collect_dirs(${top})
  get_property(dirs GLOBAL PROPERTY _QEN_DIRS)
  set(index 0)
  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      set(_qen_order_${t} ${index})
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()

  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
      elseif(type MATCHES "LIBRARY$|^EXECUTABLE$")
        get_target_property(links ${t} LINK_LIBRARIES)
        target_link_libraries(${t} PRIVATE qen_warnings qen_hardening)
      else()
        continue()
      endif()
      foreach(l ${links})
        if(NOT l MATCHES "^(qen_|IBEScript|fb_)")
          continue() # a system library or an imported target
        endif()
        if(NOT TARGET ${l})
          message(FATAL_ERROR "${t} (${dir}) links ${l}, which no folder defines: is its folder missing?")
        endif()
        if(DEFINED _qen_order_${l} AND _qen_order_${l} GREATER _qen_order_${t})
          get_target_property(ldir ${l} SOURCE_DIR)
          message(FATAL_ERROR "${t} (${dir}) links ${l}, defined in ${ldir}, a folder added after it: "
                              "add the folders in dependency order")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
