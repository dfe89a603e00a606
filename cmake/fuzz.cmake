# libFuzzer targets over the parts that take outside input: tests/fuzz/.
# They need clang and the POSIX layer; where clang links a program with
# libFuzzer they are on by default, and DUDI_FUZZ=OFF leaves them out. The code under test is compiled a second
# time, instrumented for the fuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, so the other targets of the build stay as they are.
#
# Each target gets a CTest smoke run (label "fuzz"): a fixed number of runs
# from its seed corpus in tests/fuzz/corpus/, new inputs going to the build
# directory. tools/fuzz.sh runs one target for longer.

set(DUDI_FUZZ_DEFAULT OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT WIN32 AND NOT DEFINED DUDI_FUZZ)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
        extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }
    ]] DUDI_FUZZER_LINKS)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_QUIET)
    set(DUDI_FUZZ_DEFAULT ${DUDI_FUZZER_LINKS})
endif()
option(DUDI_FUZZ "Build the libFuzzer targets (clang only)" ${DUDI_FUZZ_DEFAULT})
set(DUDI_FUZZ_SMOKE_RUNS 20000 CACHE STRING "Executions of each fuzz target in its CTest run")

if(DUDI_FUZZ AND (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR WIN32))
    message(WARNING "DUDI_FUZZ needs clang on a POSIX system (-DCMAKE_CXX_COMPILER=clang++); "
                    "no fuzz targets")
elseif(DUDI_FUZZ)
    set(DUDI_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g)
    add_library(dudi_fuzz_code STATIC ${DUDI_CORE_SOURCES} ${DUDI_SYSTEM_SOURCES})
    target_include_directories(dudi_fuzz_code PUBLIC ${DUDI_CORE_INCLUDE} ${DUDI_SYSTEM_INCLUDE})
    target_compile_options(dudi_fuzz_code PUBLIC ${DUDI_FUZZ_FLAGS}
                                          PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(dudi_fuzz_code PUBLIC -fsanitize=address,undefined)
    target_link_libraries(dudi_fuzz_code PRIVATE dudi_warnings)

    enable_testing()
    add_custom_target(dudi_fuzzers)
    # Each smoke run starts from the seeds alone, so that it is the same every time.
    set(found ${CMAKE_BINARY_DIR}/fuzz/found)
    add_test(NAME fuzz.fresh_corpora COMMAND ${CMAKE_COMMAND} -E rm -rf ${found})
    set_tests_properties(fuzz.fresh_corpora PROPERTIES LABELS fuzz FIXTURES_SETUP fuzz_corpora)
    file(GLOB DUDI_FUZZ_SOURCES CONFIGURE_DEPENDS tests/fuzz/*_fuzz.cpp)
    foreach(source ${DUDI_FUZZ_SOURCES})
        get_filename_component(name ${source} NAME_WE)
        string(REGEX REPLACE "_fuzz$" "" name ${name})
        add_executable(fuzz_${name} ${source})
        target_include_directories(fuzz_${name} PRIVATE tests tests/fuzz)
        target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz_${name} PRIVATE dudi_fuzz_code dudi_warnings)
        add_dependencies(dudi_fuzzers fuzz_${name})

        add_test(NAME fuzz.${name}
                 COMMAND fuzz_${name} -runs=${DUDI_FUZZ_SMOKE_RUNS} -seed=1 -timeout=10
                         -create_missing_dirs=1 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}-
                         ${found}/${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
        set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300
                                                     FIXTURES_REQUIRED fuzz_corpora)
    endforeach()
endif()
