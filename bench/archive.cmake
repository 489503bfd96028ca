quorvel_add_bench(bench_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_archive.cpp LIBS quorvel_components)
