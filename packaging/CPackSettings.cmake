# The Debian package: cmake --build build --target package
# makes build/qen10lic_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qen10lic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qen10lic maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quản lý license: prune, compact and pack a ZAVEZO10.E unit database")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A one-window operator's tool. From a master unit database (a Firebird database
in one file, ZAVEZO10.E) it makes a working copy in a result folder, lists its
units in an editable grid, deletes units on command, compacts the copy by a
backup and restore and packs it into QEN10LIC.ZIP. The master is never changed.
Firebird runs embedded: no server, no network.
.
The package also carries qen10lic-make-sample-db, which makes a sample master
to try the program on.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QEN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QEN_PROJECT_URL})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The linked libraries come from dpkg-shlibdeps. The program loads the
# embedded engine by name at run time, so it is named here, unless the sample
# generator links the client and shlibdeps names it already.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(_qen_sample_links make_sample_db LINK_LIBRARIES)
if(fbclient IN_LIST _qen_sample_links)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, firebird3.0-server-core")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")

# With DESTDIR, CPack installs below CPACK_INSTALL_PREFIX, else CMAKE_INSTALL_PREFIX.
set(CPACK_PACKAGING_INSTALL_PREFIX ${QEN_PACKAGE_PREFIX})
set(CPACK_INSTALL_PREFIX ${QEN_PACKAGE_PREFIX})
# The settings file has an absolute destination under /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# "package_source" packs the sources alone.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/[.]git$" "/build[^/]*/" "/fuzz-out/")

include(CPack)
