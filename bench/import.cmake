quorvel_add_bench(bench_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_import.cpp
                  LIBS quorvel_capture quorvel_diff quorvel_benchrecording)
target_include_directories(bench_import PRIVATE ${PROJECT_SOURCE_DIR}/tests/capture)
