# e2e_bench_client.exe, beside wintab32.dll in bin/ (the DLL search order).
set(_client_dir ${CMAKE_SOURCE_DIR}/bench/e2e/win32)
add_executable(e2e_bench_client ${_client_dir}/bench_client.cpp ${_client_dir}/bench_host.cpp)
target_link_libraries(e2e_bench_client PRIVATE wintab_client)
target_include_directories(e2e_bench_client PRIVATE ${CMAKE_SOURCE_DIR}/bench/e2e ${CMAKE_SOURCE_DIR}/src)
target_link_options(e2e_bench_client PRIVATE -static)
add_dependencies(e2e_bench_client wintab32)
