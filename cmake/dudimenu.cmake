# dudimenu: the POSIX shell runner of the menus (src/dudimenu/), written into
# the build directory beside the programs. What it knows of the selector (the
# file names of each build, the error messages) is written out by
# dudimenu_facts from the programs' own constants; the causes and remedies of
# the errors are src/dudimenu/errors.txt, which the README's table is made
# from too (`cmake --build build --target readme-errors` rewrites it; the
# e2e test of dudimenu fails when it differs).
if(NOT WIN32)
    add_executable(dudimenu_facts src/dudimenu/facts.cpp)
    target_link_libraries(dudimenu_facts PRIVATE dudi_checker dudi_warnings)
    set(DUDI_DUDIMENU_FACTS ${CMAKE_BINARY_DIR}/dudimenu-facts.sh)
    add_custom_command(OUTPUT ${DUDI_DUDIMENU_FACTS}
        COMMAND dudimenu_facts >${DUDI_DUDIMENU_FACTS}
        DEPENDS dudimenu_facts
        COMMENT "Writing what dudimenu knows of the selector")
    set(DUDI_DUDIMENU ${CMAKE_BINARY_DIR}/dudimenu)
    set(DUDI_DUDIMENU_ERRORS ${CMAKE_SOURCE_DIR}/src/dudimenu/errors.txt)
    add_custom_command(OUTPUT ${DUDI_DUDIMENU}
        COMMAND sh ${CMAKE_SOURCE_DIR}/src/dudimenu/generate.sh script ${DUDI_DUDIMENU_FACTS}
                ${DUDI_DUDIMENU_ERRORS} ${CMAKE_SOURCE_DIR}/src/dudimenu/dudimenu.sh.in
                ${DUDI_DUDIMENU} ${PROJECT_VERSION}
        DEPENDS ${CMAKE_SOURCE_DIR}/src/dudimenu/generate.sh ${DUDI_DUDIMENU_FACTS}
                ${DUDI_DUDIMENU_ERRORS} ${CMAKE_SOURCE_DIR}/src/dudimenu/dudimenu.sh.in
        COMMENT "Writing dudimenu")
    add_custom_target(dudi_dudimenu ALL DEPENDS ${DUDI_DUDIMENU})
    add_custom_target(readme-errors
        COMMAND sh ${CMAKE_SOURCE_DIR}/src/dudimenu/generate.sh readme ${DUDI_DUDIMENU_FACTS}
                ${DUDI_DUDIMENU_ERRORS} ${CMAKE_SOURCE_DIR}/README.md
        DEPENDS ${DUDI_DUDIMENU_FACTS}
        COMMENT "Writing the README's table of error numbers from src/dudimenu/errors.txt")
endif()
