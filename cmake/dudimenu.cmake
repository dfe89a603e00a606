# dudimenu: the POSIX shell runner of the menus (src/dudimenu/), written into
# the build directory beside the programs. What it knows of the selector (the
# file names of each build, the error messages) is written out by
# dudimenu_facts from the programs' own constants; the causes and remedies of
# the errors are src/dudimenu/errors.txt, which the README's table is made
# from too (`cmake --build build --target readme-errors` rewrites it; the
# e2e test of dudimenu fails when it differs).
#
# A cross build runs dudimenu_facts through its emulator
# (CMAKE_CROSSCOMPILING_EMULATOR, which CMake puts before a target's name
# in a command). One without an emulator (a build for macOS on Linux) cannot
# run it: there a build of its own of this source tree, for the build machine
# with its own compiler (DUDI_HOST_CXX), makes the program that writes them.
if(NOT WIN32)
    set(DUDI_DUDIMENU_FACTS ${CMAKE_BINARY_DIR}/dudimenu-facts.sh)
    if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
        add_executable(dudimenu_facts src/dudimenu/facts.cpp)
        target_link_libraries(dudimenu_facts PRIVATE dudi_checker dudi_warnings)
        add_custom_command(OUTPUT ${DUDI_DUDIMENU_FACTS}
            COMMAND dudimenu_facts >${DUDI_DUDIMENU_FACTS}
            DEPENDS dudimenu_facts
            COMMENT "Writing what dudimenu knows of the selector")
    else()
        find_program(DUDI_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH
                     DOC "The build machine's C++ compiler, for dudimenu's facts")
        if(NOT DUDI_HOST_CXX)
            message(FATAL_ERROR "A cross build without an emulator writes dudimenu's facts "
                                "with a compiler for this machine: none found (DUDI_HOST_CXX)")
        endif()
        include(ExternalProject)
        cmake_host_system_information(RESULT host_jobs QUERY NUMBER_OF_LOGICAL_CORES)
        set(host ${CMAKE_BINARY_DIR}/host)
        ExternalProject_Add(dudi_host_facts
            SOURCE_DIR ${CMAKE_SOURCE_DIR}
            BINARY_DIR ${host}
            CMAKE_ARGS -DCMAKE_CXX_COMPILER=${DUDI_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
                       -DDUDI_TESTS=OFF -DDUDI_FUZZ=OFF
            BUILD_COMMAND ${CMAKE_COMMAND} --build ${host} --target dudimenu_facts
                          --parallel ${host_jobs}
            BUILD_BYPRODUCTS ${host}/dudimenu_facts
            BUILD_ALWAYS ON
            INSTALL_COMMAND "")
        add_custom_command(OUTPUT ${DUDI_DUDIMENU_FACTS}
            COMMAND ${host}/dudimenu_facts >${DUDI_DUDIMENU_FACTS}
            DEPENDS dudi_host_facts ${host}/dudimenu_facts
            COMMENT "Writing what dudimenu knows of the selector (built for this machine)")
    endif()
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
