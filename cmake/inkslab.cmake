# Helpers shared by every folder.

# inkslab_version: the generated version header (inkslab_version.h).
configure_file(${CMAKE_CURRENT_LIST_DIR}/inkslab_version.h.in
               ${CMAKE_BINARY_DIR}/generated/inkslab_version.h @ONLY)
add_library(inkslab_version INTERFACE)
target_include_directories(inkslab_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

if(INKSLAB_WIN32)
    # GoogleTest from the Debian sources, built with the MinGW toolchain.
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

    # The 32-bit tree tests in a 32-bit Wine, the 64-bit tree in a 64-bit
    # one (which runs 32-bit programs too, as 64-bit Windows does).
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(INKSLAB_WINEARCH win64)
    else()
        set(INKSLAB_WINEARCH win32)
    endif()
    set(INKSLAB_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    # The native padsim that tests/ builds for the Wine tests and the package.
    set(INKSLAB_HOST_PADSIM_DIR ${CMAKE_BINARY_DIR}/padsim-host)
    set(INKSLAB_HOST_PADSIM ${INKSLAB_HOST_PADSIM_DIR}/bin/padsim)
    set(INKSLAB_WINE_ENV
        "WINEPREFIX=${INKSLAB_WINEPREFIX}"
        "WINEARCH=${INKSLAB_WINEARCH}"
        "WINEDLLOVERRIDES=wintab32=n"
        "WINEDEBUG=-all")
endif()

# inkslab_wine_prefix(FIXTURE DIR): a private Wine prefix in the build tree,
# made (once per build) by a setup fixture, its server shut down by a cleanup
# fixture with the same WINEPREFIX.
function(inkslab_wine_prefix fixture dir)
    add_test(NAME ${fixture}_create COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-prefix create ${dir})
    set_tests_properties(${fixture}_create PROPERTIES ENVIRONMENT "WINEARCH=${INKSLAB_WINEARCH}"
        FIXTURES_SETUP ${fixture} RESOURCE_LOCK ${fixture} TIMEOUT 300)
    add_test(NAME ${fixture}_stop COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-prefix stop ${dir})
    set_tests_properties(${fixture}_stop PROPERTIES
        FIXTURES_CLEANUP ${fixture} RESOURCE_LOCK ${fixture})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/wine_scenarios.cmake)

if(INKSLAB_WIN32)
    inkslab_wine_prefix(wine_prefix ${INKSLAB_WINEPREFIX})
else()
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

# GoogleTest's header costs every test source about two seconds to compile;
# one precompiled copy per build tree serves all test programs.
if(NOT INKSLAB_FUZZ)
    if(NOT EXISTS ${CMAKE_BINARY_DIR}/test_pch.cpp)
        file(WRITE ${CMAKE_BINARY_DIR}/test_pch.cpp "")
    endif()
    add_library(inkslab_test_pch OBJECT ${CMAKE_BINARY_DIR}/test_pch.cpp)
    if(INKSLAB_WIN32)
        target_link_libraries(inkslab_test_pch PRIVATE gtest)
    else()
        target_link_libraries(inkslab_test_pch PRIVATE GTest::gtest)
    endif()
    target_precompile_headers(inkslab_test_pch PRIVATE <gtest/gtest.h>)
endif()

# inkslab_exports_def(VAR DEF): the module definition for this tree. The
# 32-bit one names each stdcall symbol with its @N decoration; x64 has one
# calling convention and no decoration, so the 64-bit tree gets the same
# names and ordinals with the decoration taken off.
function(inkslab_exports_def var def)
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(${var} ${def} PARENT_SCOPE)
        return()
    endif()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    file(READ ${def} text)
    string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
    get_filename_component(name ${def} NAME)
    set(out ${CMAKE_BINARY_DIR}/generated/${name})
    set(old "")
    if(EXISTS ${out})
        file(READ ${out} old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE ${out} "${text}")
    endif()
    set(${var} ${out} PARENT_SCOPE)
endfunction()

# inkslab_add_gtest(NAME sources... [LIBS libs...])
# Native: one ctest entry per test case. Win32: the program runs under Wine
# in the build tree's prefix, one ctest entry per program.
function(inkslab_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT;PREFIX" "LIBS;LOCKS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_precompile_headers(${name} REUSE_FROM inkslab_test_pch)
    if(INKSLAB_WIN32)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest gmock gtest_main)
        add_test(NAME ${name} COMMAND ${name})
        if(NOT ARG_TIMEOUT)
            set(ARG_TIMEOUT 300)
        endif()
        # PREFIX tag: a prefix of the test's own, so that it need not wait
        # for the tests of the shared one.
        inkslab_wine_test_setup(env fixture ${ARG_PREFIX})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${env}"
            FIXTURES_REQUIRED ${fixture}
            TIMEOUT ${ARG_TIMEOUT})
        if(ARG_LOCKS)
            set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
        endif()
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
        # Tests never read or create the developer's own settings file.
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             PROPERTIES TIMEOUT 120
                             ENVIRONMENT "INKSLAB_REGISTRY=${CMAKE_BINARY_DIR}/test-registry/${name}.reg")
    endif()
endfunction()

# inkslab_add_fuzzer(name source): a libFuzzer program (clang, ASan + UBSan)
# and a short ctest run over its seed corpus in tests/fuzz/corpus/<name>.
set(INKSLAB_FUZZ_SECONDS 10 CACHE STRING "seconds per fuzz target in ctest")
function(inkslab_add_fuzzer name source)
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE inkslab)
    set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     $<TARGET_FILE:${name}> -max_total_time=${INKSLAB_FUZZ_SECONDS}
                     -print_final_stats=1 ${work} ${corpus})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    file(MAKE_DIRECTORY ${work})
endfunction()

# Adds every folder below PARENT that has a CMakeLists.txt, in name order:
# a new subsystem, tool or test folder takes part without a list to update.
function(inkslab_add_subfolders parent)
    file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${parent}/*)
    foreach(dir ${dirs})
        if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
