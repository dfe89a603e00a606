# dudicheck: checks a definition file with the selector's own reader and draws
# its menu with the selector's own screen steps (src/checker/, portable code
# only); its root for each system (src/main/dudicheck_<system>.cpp) gives it
# the system's files and outputs.
file(GLOB DUDI_CHECKER_SOURCES CONFIGURE_DEPENDS src/checker/*.cpp)
add_library(dudi_checker STATIC ${DUDI_CHECKER_SOURCES})
dudi_include_root(checker DUDI_CHECKER_INCLUDE checker)
target_include_directories(dudi_checker PUBLIC ${DUDI_CHECKER_INCLUDE})
target_compile_definitions(dudi_checker PRIVATE DUDI_VERSION="${PROJECT_VERSION}")
target_link_libraries(dudi_checker PUBLIC dudi_core PRIVATE dudi_warnings)

add_executable(dudicheck src/main/dudicheck_${DUDI_SYSTEM}.cpp)
target_link_libraries(dudicheck PRIVATE dudi_checker dudi_warnings)
if(WIN32)
    # The arguments as UTF-16 (wmain); the Win32 API as the Windows layer takes it.
    target_link_libraries(dudicheck PRIVATE dudi_windows)
    target_link_options(dudicheck PRIVATE -municode)
else()
    target_link_libraries(dudicheck PRIVATE dudi_posix)
endif()
if(NOT DUDI_SANITIZE)
    target_link_options(dudicheck PRIVATE -static)
endif()

if(TARGET dudi_tests)
    # tests/unit/checker_test.cpp: the checker's logic, and the committed
    # picture of the README checked against examples/selbox1.dat.
    target_link_libraries(dudi_tests PRIVATE dudi_checker)
    if(NOT CMAKE_CROSSCOMPILING)
        target_compile_definitions(dudi_tests PRIVATE
            DUDI_CHECKER_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
endif()
