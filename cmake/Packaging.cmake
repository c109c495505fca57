# Installation and the Debian package.
#
#   cmake --install BUILD --prefix PREFIX
#       PREFIX/bin/quarrymark, PREFIX/share/man/man1/quarrymark.1 and the bash completion,
#       PREFIX/share/bash-completion/completions/quarrymark
#   cd BUILD && cpack -G DEB
#       BUILD/quarrymark_1.0.0_<arch>.deb, which installs into /usr

include(GNUInstallDirs)

install(TARGETS quarrymark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/quarrymark.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/quarrymark.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quarrymark)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(QUARRYMARK_MAINTAINER "Quarrymark developers <dev@quarrymark.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME quarrymark)
set(CPACK_PACKAGE_VENDOR "Quarrymark")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUARRYMARK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search and browse the CALLERS log of an RBBS 17.1A host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quarrymark reads the CALLERS log that an RBBS 17.1A bulletin-board host\n"
    "keeps (fixed 64-byte text records) in the current directory. Its search\n"
    "lists the log newest record first and stops in yellow at every record\n"
    "that names a given file, so that the records around it show who uploaded\n"
    "the file; its browser pages through the log with Home, End, PgUp, PgDn\n"
    "and the cursor keys. It draws an 80x25 colour text screen in the\n"
    "terminal and never changes the log.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARRYMARK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are read off the binary: the ncurses runtime (libncursesw6, libtinfo6) and
# the C library; the C++ runtime is linked into the binary.
find_program(QUARRYMARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUARRYMARK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libncursesw6, libtinfo6")
endif()

include(CPack)
