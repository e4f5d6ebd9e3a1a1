# The Wine tests' shared pieces: the prefix a test runs in, the COM numbers
# of the build, and the scenario lists that the test scripts keep.

# inkslab_wine_test_setup(ENV_VAR FIXTURE_VAR [TAG]): the environment and the
# setup fixture of a Wine test: the build's shared prefix, or with TAG a
# prefix of the test's own (its own server and registry), made once.
function(inkslab_wine_test_setup env_var fixture_var)
    set(env ${INKSLAB_WINE_ENV})
    set(fixture wine_prefix)
    if(ARGC GREATER 2 AND NOT "${ARGV2}" STREQUAL "")
        set(fixture wine_prefix_${ARGV2})
        set(dir ${CMAKE_BINARY_DIR}/wineprefix-${ARGV2})
        if(NOT TEST ${fixture}_create)
            inkslab_wine_prefix(${fixture} ${dir})
        endif()
        list(TRANSFORM env REPLACE "^WINEPREFIX=.*" "WINEPREFIX=${dir}")
    endif()
    set(${env_var} "${env}" PARENT_SCOPE)
    set(${fixture_var} ${fixture} PARENT_SCOPE)
endfunction()

# inkslab_com_port(VAR [HIGH]): a COM number no other test of this build
# uses, with a lock of the same name (comN) for whatever maps that port. The
# numbers start at 2: Wine maps COM1 to the machine's first serial device
# itself. HIGH takes one from the top (COM256 down), for the many tests that
# need no low number, so that the low ones stay for those that do (detect
# tries the unlisted ports up to COM32).
set_property(GLOBAL PROPERTY INKSLAB_NEXT_COM 2)
set_property(GLOBAL PROPERTY INKSLAB_NEXT_HIGH_COM 256)
function(inkslab_com_port var)
    get_property(low GLOBAL PROPERTY INKSLAB_NEXT_COM)
    get_property(high GLOBAL PROPERTY INKSLAB_NEXT_HIGH_COM)
    if(low GREATER high)
        message(FATAL_ERROR "the Wine tests need more COM ports than COM2..COM256")
    endif()
    if(ARGC GREATER 1 AND "${ARGV1}" STREQUAL "HIGH")
        math(EXPR next "${high} - 1")
        set_property(GLOBAL PROPERTY INKSLAB_NEXT_HIGH_COM ${next})
        set(${var} ${high} PARENT_SCOPE)
    else()
        math(EXPR next "${low} + 1")
        set_property(GLOBAL PROPERTY INKSLAB_NEXT_COM ${next})
        set(${var} ${low} PARENT_SCOPE)
    endif()
endfunction()

# inkslab_scenario_list(VAR SCRIPT): the lines that `SCRIPT --list` prints
# (tests/support/scenario_list.py), read again whenever the script changes.
function(inkslab_scenario_list var script)
    find_program(PYTHON3 python3 REQUIRED)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script}
                 ${CMAKE_SOURCE_DIR}/tests/support/scenario_list.py)
    execute_process(COMMAND ${PYTHON3} ${script} --list
                    OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE rc)
    string(STRIP "${listed}" listed)
    if(NOT rc EQUAL 0 OR listed STREQUAL "")
        message(FATAL_ERROR "${script} --list gave no scenarios (${rc}): ${error}")
    endif()
    string(REPLACE "\n" ";" lines "${listed}")
    set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# inkslab_wine_scenarios(SCRIPT script.py TEST_PREFIX name_ [PREFIX tag]
#                        [TIMEOUT s] [HIGH_PORTS] ARGS args...)
# One test TEST_PREFIX<scenario> for each scenario of the script's list:
# python3 SCRIPT scenario ARGS [--com N] --work <build folder>/work/<test name>.
# A scenario marked "com" gets a COM number of its own and its lock; its
# field key=value replaces {key} in ARGS. In the shared prefix the tests take
# the lock of its driver settings (inkslab-settings: each stores its own
# before it loads the DLL); with PREFIX they run in a prefix of their own and
# take its lock. HIGH_PORTS: the COM numbers from the top (inkslab_com_port).
# A scenario added to the script's table is a test here.
function(inkslab_wine_scenarios)
    cmake_parse_arguments(ARG "HIGH_PORTS" "SCRIPT;TEST_PREFIX;PREFIX;TIMEOUT" "ARGS" ${ARGN})
    set(from)
    if(ARG_HIGH_PORTS)
        set(from HIGH)
    endif()
    inkslab_scenario_list(lines ${ARG_SCRIPT})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    inkslab_wine_test_setup(env fixture ${ARG_PREFIX})
    if(ARG_PREFIX)
        set(shared_lock ${fixture})
    else()
        set(shared_lock inkslab-settings)
    endif()
    foreach(line ${lines})
        string(REPLACE " " ";" words "${line}")
        list(POP_FRONT words scenario)
        set(args "${ARG_ARGS}")
        set(locks ${shared_lock})
        foreach(word ${words})
            if(word STREQUAL "com")
                inkslab_com_port(com ${from})
                list(APPEND args --com ${com})
                list(PREPEND locks com${com})
            elseif(word MATCHES "^([A-Za-z_]+)=(.+)$")
                string(REPLACE "{${CMAKE_MATCH_1}}" "${CMAKE_MATCH_2}" args "${args}")
            else()
                message(FATAL_ERROR "${ARG_SCRIPT} --list: '${word}' in '${line}'")
            endif()
        endforeach()
        if("${args}" MATCHES "{[A-Za-z_]+}")
            message(FATAL_ERROR "${ARG_SCRIPT} --list: '${line}' leaves a field of ${args}")
        endif()
        set(name ${ARG_TEST_PREFIX}${scenario})
        add_test(NAME ${name}
                 COMMAND ${PYTHON3} ${ARG_SCRIPT} ${scenario} ${args}
                         --work ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${env}"
            FIXTURES_REQUIRED ${fixture}
            RESOURCE_LOCK "${locks}"
            TIMEOUT ${ARG_TIMEOUT})
    endforeach()
endfunction()
