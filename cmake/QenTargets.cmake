# Walks every folder added so far, in the order it was added, and for each
# target of ours:
# - links the warning flags (qen_warnings) and the hardening (qen_hardening),
#   so no target is built without them;
# - checks what it links: a target of ours that no folder defines, or one that a
#   folder added later defines, is a configure error naming both. Folders are
#   thus added in dependency order, and a missing one cannot go unnoticed;
# - for the folders named INCLUDES_OF, checks what it includes against what it
#   links (_qen_check_includes below).

function(_qen_collect_dirs dir)
  set_property(GLOBAL APPEND PROPERTY _QEN_DIRS ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    _qen_collect_dirs(${d})
  endforeach()
endfunction()

# The include names each target of `dirs` provides: every header among its
# sources, named relative to each folder it gives its users to include from
# ("data/dataset.h" below src/, "fb_handle.h" below engine/firebird). Kept as
# global properties _QEN_PROVIDED_<name> (the providers), _QEN_OWNER_<path>
# (the targets listing that header) and _QEN_PROVIDES_<target> (set when it
# provides any).
function(_qen_collect_provided dirs)
  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(srcs ${t} SOURCES)
      get_target_property(incs ${t} INTERFACE_INCLUDE_DIRECTORIES)
      if(NOT srcs)
        continue()
      endif()
      if(NOT incs)
        set(incs "") # its headers are still its own, by path
      endif()
      get_target_property(sdir ${t} SOURCE_DIR)
      foreach(s ${srcs})
        if(s MATCHES "\\$<" OR NOT s MATCHES "\\.(h|hpp)$")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${sdir} NORMALIZE OUTPUT_VARIABLE header)
        set_property(GLOBAL APPEND PROPERTY _QEN_OWNER_${header} ${t})
        foreach(inc ${incs})
          if(inc MATCHES "\\$<")
            continue()
          endif()
          cmake_path(IS_PREFIX inc ${header} NORMALIZE under)
          if(under)
            file(RELATIVE_PATH name ${inc} ${header})
            set_property(GLOBAL APPEND PROPERTY _QEN_PROVIDED_${name} ${t})
            set_property(GLOBAL PROPERTY _QEN_PROVIDES_${t} TRUE)
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# For a target of ours: each header of ours that its files include (#include
# "..." or <...>) comes from itself or from a target it links directly, and each
# target of ours that it links gives it at least one header it includes; a
# header below `root` that no target provides is an error too. What a target
# gets only through another target's public links is thus never used unsaid,
# and a link line says which layers a target stands on.
function(_qen_check_includes t links root)
  get_target_property(srcs ${t} SOURCES)
  if(NOT srcs)
    return()
  endif()
  get_target_property(sdir ${t} SOURCE_DIR)
  set(used "")
  set(missing "")
  foreach(s ${srcs})
    if(s MATCHES "\\$<" OR NOT s MATCHES "\\.(h|hpp|c|cc|cpp|ui)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${sdir} NORMALIZE OUTPUT_VARIABLE file)
    if(NOT EXISTS ${file})
      continue() # generated
    endif()
    # A window definition's custom widgets are included by the code made from it.
    if(file MATCHES "\\.ui$")
      file(STRINGS ${file} lines REGEX "<header[^>]*>[^<]+</header>")
      list(TRANSFORM lines REPLACE ".*<header[^>]*>([^<]+)</header>.*" "#include \"\\1\"")
    else()
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    endif()
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2" form "${line}")
      list(GET form 0 quote)
      list(GET form 1 name)
      # As the compiler looks: a quoted name beside the including file first.
      get_filename_component(fdir ${file} DIRECTORY)
      if(quote STREQUAL "\"" AND EXISTS ${fdir}/${name} AND NOT IS_DIRECTORY ${fdir}/${name})
        cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${fdir} NORMALIZE OUTPUT_VARIABLE beside)
        get_property(providers GLOBAL PROPERTY _QEN_OWNER_${beside})
        if(NOT providers)
          continue() # a file of no target, compiled with its includer
        endif()
      else()
        get_property(providers GLOBAL PROPERTY _QEN_PROVIDED_${name})
      endif()
      if(NOT providers)
        if(EXISTS ${root}/${name} AND NOT IS_DIRECTORY ${root}/${name})
          message(SEND_ERROR "${file} (target ${t}) includes \"${name}\", a header that no target lists among "
                              "its sources: add it to its folder's target")
        endif()
        continue() # generated (ui_DERIRE.h), or not ours
      endif()
      if(t IN_LIST providers)
        continue()
      endif()
      set(found "")
      foreach(p ${providers})
        if(p IN_LIST links)
          set(found ${p})
          break()
        endif()
      endforeach()
      if(found)
        list(APPEND used ${found})
        continue()
      endif()
      # Once for each target not linked, with the first include of it.
      list(JOIN providers " or " names)
      if(NOT names IN_LIST missing)
        list(APPEND missing ${names})
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
        message(SEND_ERROR "${t} includes headers of ${names}, which it does not link (first: \"${name}\" in "
                           "${shown}): add ${names} to the target_link_libraries of ${t}")
      endif()
    endforeach()
  endforeach()
  foreach(l ${links})
    get_property(provides GLOBAL PROPERTY _QEN_PROVIDES_${l})
    if(provides AND NOT l IN_LIST used)
      message(SEND_ERROR "${t} links ${l} but includes none of its headers: drop the link, or link what it "
                         "does include")
    endif()
  endforeach()
endfunction()

# INCLUDES_OF: the folders (below `top`) whose targets' includes are checked
# against their links (_qen_check_includes); ROOT: the one include root,
# below which every header belongs to a target.
function(qen_check_targets top)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ROOT" "INCLUDES_OF")
  set_property(GLOBAL PROPERTY _QEN_DIRS)
  _qen_collect_dirs(${top})
  get_property(dirs GLOBAL PROPERTY _QEN_DIRS)
  _qen_collect_provided("${dirs}")
  set(checked "")
  foreach(d ${arg_INCLUDES_OF})
    cmake_path(ABSOLUTE_PATH d BASE_DIRECTORY ${top} NORMALIZE)
    list(APPEND checked ${d})
  endforeach()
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
      foreach(c ${checked})
        cmake_path(IS_PREFIX c ${dir} NORMALIZE under)
        if(under)
          _qen_check_includes(${t} "${links}" "${arg_ROOT}")
          break()
        endif()
      endforeach()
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
