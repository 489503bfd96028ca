# The peer comparison: a standalone sACN sender and the program that runs both recorders.
add_executable(dmxsender ${CMAKE_CURRENT_LIST_DIR}/peer/dmxsender.cpp)
target_link_libraries(dmxsender PRIVATE quorvel_warnings Qt5::Core)
# sacnpacket.h names the header-only statistics types of network/.
target_include_directories(dmxsender PRIVATE ${CMAKE_SOURCE_DIR}/components/sacn ${CMAKE_SOURCE_DIR}/network
                                             ${CMAKE_SOURCE_DIR}/tests/components/sacn)

# Child processes and the peer's daemon, shared by the recording and the playback comparisons.
add_library(quorvel_benchpeer STATIC ${CMAKE_CURRENT_LIST_DIR}/peer/childprocess.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/peer/childprocess.h
                                     ${CMAKE_CURRENT_LIST_DIR}/peer/oladaemon.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/peer/oladaemon.h)
target_include_directories(quorvel_benchpeer PUBLIC ${CMAKE_CURRENT_LIST_DIR}/peer)
target_link_libraries(quorvel_benchpeer PUBLIC Qt5::Core PRIVATE quorvel_testcommon quorvel_warnings)

quorvel_add_bench(bench_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/peer/bench_peer.cpp
                  LIBS quorvel_benchpeer quorvel_testcommon)
target_compile_definitions(bench_peer PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(bench_peer quorvel-cli dmxsender)
