# import and diff run as the built program, on captures the test writes.
quorvel_add_test(tst_cliimportdiff LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cliimportdiff.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib)
target_include_directories(tst_cliimportdiff PRIVATE ${PROJECT_SOURCE_DIR}/tests/capture)
target_compile_definitions(tst_cliimportdiff PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_cliimportdiff quorvel-cli)
