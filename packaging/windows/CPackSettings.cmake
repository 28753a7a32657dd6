# The Windows installer: cmake --build --preset windows-x64-installer (the
# target "package") makes build-windows/x64/qen10lic-setup-<version>-x64.exe
# with CPack's NSIS generator and Debian's makensis, from the folder that
# packaging/windows/CMakeLists.txt installs, through NSIS.template.in beside
# this file (the pages in Vietnamese, the settings under %ProgramData%).
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME qen10lic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QEN_PUBLISHER}")
set(CPACK_PACKAGE_FILE_NAME qen10lic-setup-${PROJECT_VERSION}-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY QuanLyLicense)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY qen10lic)
set(CPACK_NSIS_DISPLAY_NAME "Quản lý license")
set(CPACK_NSIS_PACKAGE_NAME "Quản lý license")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_URL_INFO_ABOUT ${QEN_PROJECT_URL})
set(CPACK_NSIS_INSTALLED_ICON_NAME QuanLyLicense.exe)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_UNINSTALL_NAME uninstall)
# Read by NSIS.template.in: the icon of the setup and of the uninstaller, and
# the four numbers of the setup's version resource.
set(CPACK_QEN_ICON ${QEN_PROGRAM_ICON_ICO})
set(CPACK_QEN_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
set(CPACK_STRIP_FILES ON)
# CPack looks for NSIS.template.in here before its own.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
include(CPack)
# The setup carries the program's icon: made before CPack runs.
add_dependencies(QuanLyLicense qen_program_icon)
