# Install layout of the Debian package; included before the areas so that
# they can add their install rules and the settings path is known to them.
include(GNUInstallDirs)

# The installed program reads its settings here (Settings::defaultPath).
set(QEN_SETTINGS_INSTALL_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/qen10lic)
set(QEN_SETTINGS_INSTALL_FILE ${QEN_SETTINGS_INSTALL_DIR}/qen10lic.ini)

# Installs a built executable under another name (a command's name in
# /usr/bin), stripped when the install strips, as a package wants it.
function(qen_install_program target name)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${name})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                              --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()
