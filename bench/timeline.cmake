quorvel_add_bench(bench_timeline SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_timeline.cpp LIBS quorvel_timeline)
