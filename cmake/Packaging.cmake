# Installation and the Debian package.
#
#   cmake --install BUILD --prefix PREFIX
#       PREFIX/bin/quarrymark, PREFIX/share/man/man1/quarrymark.1.gz, the bash completion
#       PREFIX/share/bash-completion/completions/quarrymark and, in PREFIX/share/doc/quarrymark/,
#       README.md, copyright, changelog.gz and examples/CALLERS
#   cd BUILD && cpack -G DEB
#       BUILD/quarrymark_<version>_<arch>.deb, which installs the same into /usr, stripped

include(GNUInstallDirs)

set(QUARRYMARK_MAINTAINER "Quarrymark developers <dev@quarrymark.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
find_program(QUARRYMARK_GZIP gzip REQUIRED)

# The man page and the changelog, compressed as a Debian package has them (-n: no name or time
# stamp in the header, so the same sources give the same bytes).
set(QM_MAN_PAGE ${CMAKE_BINARY_DIR}/quarrymark.1.gz)
add_custom_command(
  OUTPUT ${QM_MAN_PAGE}
  COMMAND ${QUARRYMARK_GZIP} -9nc ${CMAKE_SOURCE_DIR}/man/quarrymark.1 > ${QM_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/man/quarrymark.1
  VERBATIM)
set(QM_CHANGELOG ${CMAKE_BINARY_DIR}/changelog)
add_custom_command(
  OUTPUT ${QM_CHANGELOG}.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DOUT=${QM_CHANGELOG}
          -DPACKAGE=${PROJECT_NAME} -DMAINTAINER=${QUARRYMARK_MAINTAINER}
          -P ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND ${QUARRYMARK_GZIP} -9nf ${QM_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  VERBATIM)
add_custom_target(quarrymark_docs ALL DEPENDS ${QM_MAN_PAGE} ${QM_CHANGELOG}.gz)

# The licence in the machine-readable form Debian reads: its text from LICENSE, each line
# indented by a blank and each empty line a lone full stop.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE QM_LICENSE)
string(REGEX REPLACE "^.*\n\n(Permission is hereby granted)" "\\1" QM_LICENSE_TEXT "${QM_LICENSE}")
string(REGEX REPLACE "\n+$" "" QM_LICENSE_TEXT "${QM_LICENSE_TEXT}")
string(REPLACE "\n" "\n " QM_LICENSE_TEXT " ${QM_LICENSE_TEXT}")
string(REPLACE "\n \n" "\n .\n" QM_LICENSE_TEXT "${QM_LICENSE_TEXT}")
set(QM_COPYRIGHT ${CMAKE_BINARY_DIR}/copyright)
file(WRITE ${QM_COPYRIGHT}
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${PROJECT_NAME}\n"
     "\n"
     "Files: *\n"
     "Copyright: 2026 The Quarrymark developers\n"
     "License: Expat\n"
     "${QM_LICENSE_TEXT}\n")

install(TARGETS quarrymark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compilers' version strings.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarrymark\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${QM_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/completion/quarrymark.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quarrymark)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${QM_COPYRIGHT} ${QM_CHANGELOG}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/sample/CALLERS DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The Quarrymark developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUARRYMARK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search and browse the CALLERS log of an RBBS 17.1A host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quarrymark reads the CALLERS log that an RBBS 17.1A bulletin-board host\n"
    "keeps (fixed 64-byte text records). Its search lists the log newest\n"
    "record first and stops in yellow at every record that names a given\n"
    "file; its browser pages through the log with Home, End, PgUp, PgDn and\n"
    "the cursor keys. It draws an 80x25 colour text screen in the terminal\n"
    "and never changes the log.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package's install is of the one component every rule above is in, by name, so that it
# writes its own install_manifest_Unspecified.txt and leaves the build's install_manifest.txt,
# the record of a user's `cmake --install` (and of what to remove), as it was.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARRYMARK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are read off the binary: the terminfo library of the ncurses runtime
# (libtinfo6) and the C library; the C++ runtime is linked into the binary.
find_program(QUARRYMARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUARRYMARK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libtinfo6")
endif()

include(CPack)
