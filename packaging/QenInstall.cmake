# Install layout of the Debian package; included before the areas so that
# they can add their install rules and the settings path is known to them.
include(GNUInstallDirs)

# The package's layout is Debian's whatever prefix a build folder has cached:
# the program below /usr, its settings under /etc. The program finds its
# settings from where it runs (Settings::defaultPath), so these are fixed.
set(QEN_PACKAGE_PREFIX /usr)
set(QEN_INSTALL_FULL_BINDIR ${QEN_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(QEN_SETTINGS_INSTALL_DIR /etc/qen10lic)
set(QEN_SETTINGS_INSTALL_FILE ${QEN_SETTINGS_INSTALL_DIR}/qen10lic.ini)

# Installs a built executable under another name (a command's name in
# /usr/bin, or in the folder given after DESTINATION), stripped when the
# install strips, as a package wants it.
function(qen_install_program target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DESTINATION" "")
  if(NOT arg_DESTINATION)
    set(arg_DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${arg_DESTINATION} RENAME ${name})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                              --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${arg_DESTINATION}/${name}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()
