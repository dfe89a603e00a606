# dudimenu: the POSIX shell runner of the menus (src/dudimenu/), written into
# the build directory beside the programs with the README's error table in it.
if(NOT WIN32)
    set(DUDI_DUDIMENU ${CMAKE_BINARY_DIR}/dudimenu)
    add_custom_command(OUTPUT ${DUDI_DUDIMENU}
        COMMAND sh ${CMAKE_SOURCE_DIR}/src/dudimenu/generate.sh ${CMAKE_SOURCE_DIR}/README.md
                ${CMAKE_SOURCE_DIR}/src/dudimenu/dudimenu.sh.in ${DUDI_DUDIMENU} ${PROJECT_VERSION}
        DEPENDS ${CMAKE_SOURCE_DIR}/src/dudimenu/generate.sh
                ${CMAKE_SOURCE_DIR}/src/dudimenu/dudimenu.sh.in ${CMAKE_SOURCE_DIR}/README.md
        COMMENT "Writing dudimenu")
    add_custom_target(dudi_dudimenu ALL DEPENDS ${DUDI_DUDIMENU})
endif()
