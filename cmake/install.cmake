# Installing: the programs and dudimenu in bin, their manual pages (gzipped)
# in share/man, the README, the examples, the changelog and the copyright
# file in share/doc/dudi. `cpack -G DEB` (after a build) makes the Debian
# package of the same tree and lintian's override; tools/ci-package.sh checks
# it, lintian included.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/dudimenu.cmake)

set(DUDI_PROGRAMS selbox1 selbox2 utlbox)
if(TARGET dudicheck)
    list(APPEND DUDI_PROGRAMS dudicheck)
endif()
install(TARGETS ${DUDI_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(DEFINED DUDI_DUDIMENU)
    install(PROGRAMS ${DUDI_DUDIMENU} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The manual pages and the changelog go in gzipped (gzip -n: the same bytes
# on every build).
set(DUDI_GZIPPED)
function(dudi_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
        COMMAND sh -c "gzip -9nc '${source}' >'${output}'"
        DEPENDS ${source} VERBATIM)
    set(DUDI_GZIPPED ${DUDI_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
foreach(page man1/selbox1.1 man1/selbox2.1 man1/utlbox.1 man1/dudicheck.1 man1/dudimenu.1
             man5/dudi.5)
    get_filename_component(name ${page} NAME)
    get_filename_component(section ${page} DIRECTORY)
    dudi_gzip(${CMAKE_SOURCE_DIR}/man/${page} ${CMAKE_BINARY_DIR}/gz/${name}.gz)
    install(FILES ${CMAKE_BINARY_DIR}/gz/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
endforeach()
dudi_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/gz/changelog.gz)
add_custom_target(dudi_gzipped ALL DEPENDS ${DUDI_GZIPPED})

set(DUDI_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/dudi)
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/gz/changelog.gz
        DESTINATION ${DUDI_DOC_DIR})
install(FILES docs/menu.svg docs/terminal.md docs/signals-and-handles.md docs/hand-off-file.md
              docs/windows.md docs/portability.md DESTINATION ${DUDI_DOC_DIR}/docs)
install(FILES examples/selbox1.dat examples/selbox2.dat examples/UTLBOX.DAT examples/menu.bat
        DESTINATION ${DUDI_DOC_DIR}/examples)
install(DIRECTORY examples/posix examples/windows DESTINATION ${DUDI_DOC_DIR}/examples)
# The programs are linked statically on purpose (the start-up time, see the
# file): lintian is told so. The override belongs to the package alone: it is
# a component of its own that `cmake --install` leaves out and CPack puts in
# beside everything else.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME dudi COMPONENT package EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};dudi;ALL;/" "${CMAKE_BINARY_DIR};dudi;package;/")

set(CPACK_PACKAGE_NAME dudi)
set(CPACK_PACKAGE_VENDOR "Dudi selector developers")
set(CPACK_PACKAGE_CONTACT "Dudi selector developers <dudi@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu selector for text terminals")
set(CPACK_PACKAGE_DESCRIPTION "The Dudi selector reads a definition file of numbered
selections, draws a framed colour menu and writes the command lines of the
chosen selection into a hand-off file for the calling script to run. Three
builds: selbox1, selbox2 and utlbox; dudimenu keeps a menu going from a shell
and explains every failure; dudicheck checks a definition file, previews its
menu and converts it.")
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
