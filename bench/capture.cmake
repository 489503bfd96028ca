quorvel_add_bench(bench_capture SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_capture.cpp
                  LIBS quorvel_appengine quorvel_testcommon)
target_include_directories(bench_capture PRIVATE ${CMAKE_SOURCE_DIR}/tests/components/sacn)
