# Installing: the programs in bin, their manual pages in share/man, the
# README and the examples in share/doc/dudi. `cpack -G DEB` (after a build)
# makes the Debian package of the same tree; tools/ci-package.sh checks it.
include(GNUInstallDirs)

set(DUDI_PROGRAMS selbox1 selbox2 utlbox)
if(TARGET dudicheck)
    list(APPEND DUDI_PROGRAMS dudicheck)
endif()
install(TARGETS ${DUDI_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY man/man1 man/man5 DESTINATION ${CMAKE_INSTALL_MANDIR}
        FILES_MATCHING PATTERN "*.[15]")

set(DUDI_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/dudi)
install(FILES README.md DESTINATION ${DUDI_DOC_DIR})
install(FILES docs/menu.svg DESTINATION ${DUDI_DOC_DIR}/docs)
install(FILES examples/selbox1.dat examples/selbox2.dat examples/UTLBOX.DAT examples/menu.bat
        DESTINATION ${DUDI_DOC_DIR}/examples)
install(PROGRAMS examples/menu.sh DESTINATION ${DUDI_DOC_DIR}/examples)
install(DIRECTORY examples/posix DESTINATION ${DUDI_DOC_DIR}/examples)

set(CPACK_PACKAGE_NAME dudi)
set(CPACK_PACKAGE_VENDOR "Dudi selector developers")
set(CPACK_PACKAGE_CONTACT "Dudi selector developers <dudi@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu selector for text terminals")
set(CPACK_PACKAGE_DESCRIPTION "The Dudi selector reads a definition file of numbered selections, \
draws a framed colour menu and writes the command lines of the chosen selection into a \
hand-off file for the calling script to run. Three builds: selbox1, selbox2 and utlbox; \
dudicheck checks a definition file and previews its menu.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs are linked statically: the package depends on nothing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_STRIP_FILES ON)
include(CPack)
