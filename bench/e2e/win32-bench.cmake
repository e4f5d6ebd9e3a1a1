# Adds the Wine half of the end-to-end benchmark (e2e_bench_client.exe) to
# a Win32 build, which leaves bench/ out:
#   cmake --preset win32 -B build/win32-bench -DCMAKE_PROJECT_INCLUDE=$PWD/bench/e2e/win32-bench.cmake
# A no-op once the build adds bench/ by itself.
if(WIN32)
    function(_inkslab_add_bench_client)
        if(NOT TARGET e2e_bench_client)
            include(${CMAKE_SOURCE_DIR}/bench/e2e/win32/client.cmake)
        endif()
    endfunction()
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _inkslab_add_bench_client)
endif()
