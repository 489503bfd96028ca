# import and diff run as the built program, on captures the test writes.
quorvel_add_test(tst_cliimportdiff LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cliimportdiff.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib)
target_include_directories(tst_cliimportdiff PRIVATE ${PROJECT_SOURCE_DIR}/tests/capture)
target_compile_definitions(tst_cliimportdiff PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_cliimportdiff quorvel-cli)

# tcpdump captures while play sends and record records, in a pair of network namespaces.
quorvel_add_test(tst_cliimportnetns LABEL net SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cliimportnetns.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib quorvel_testcommon)
target_include_directories(tst_cliimportnetns PRIVATE ${PROJECT_SOURCE_DIR}/tests/capture)
target_compile_definitions(tst_cliimportnetns PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_cliimportnetns quorvel-cli)
