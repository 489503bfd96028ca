quorvel_add_bench(bench_play SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_play.cpp
                  LIBS quorvel_appengine quorvel_benchpeer quorvel_benchrecording quorvel_testcommon)
add_dependencies(bench_play quorvel-cli)
