quorvel_add_test(tst_networkoutput LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_networkoutput.cpp
                 LIBS quorvel_timeline quorvel_network)

# With the real senders in a namespace pair, received by the built quorvel-cli.
quorvel_add_test(tst_networkoutputnetns LABEL net SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_networkoutputnetns.cpp
                 LIBS quorvel_timeline quorvel_network quorvel_testcommon)
target_compile_definitions(tst_networkoutputnetns PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_networkoutputnetns quorvel-cli)
target_include_directories(tst_networkoutputnetns PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../cli)
