# The peer comparison: a standalone sACN sender and the program that runs both recorders.
add_executable(dmxsender ${CMAKE_CURRENT_LIST_DIR}/peer/dmxsender.cpp)
target_link_libraries(dmxsender PRIVATE quorvel_warnings Qt5::Core)
target_include_directories(dmxsender PRIVATE ${CMAKE_SOURCE_DIR}/components/sacn
                                             ${CMAKE_SOURCE_DIR}/tests/components/sacn)

quorvel_add_bench(bench_peer SOURCES ${CMAKE_CURRENT_LIST_DIR}/peer/bench_peer.cpp LIBS quorvel_testcommon)
target_compile_definitions(bench_peer PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(bench_peer quorvel-cli dmxsender)
