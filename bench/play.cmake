quorvel_add_bench(bench_play SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_play.cpp
                  LIBS quorvel_appengine quorvel_benchpeer quorvel_benchrecording quorvel_testcommon)
add_dependencies(bench_play quorvel-cli)

# The recorder's Play to network in a process of its own, for bench_play's row beside quorvel-cli play.
add_executable(networkoutputplayer ${CMAKE_CURRENT_LIST_DIR}/networkoutputplayer.cpp)
target_link_libraries(networkoutputplayer PRIVATE quorvel_timeline quorvel_appengine quorvel_warnings)
add_dependencies(bench_play networkoutputplayer)
