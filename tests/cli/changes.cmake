quorvel_add_test(tst_clichanges LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clichanges.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib)
target_compile_definitions(tst_clichanges PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_clichanges quorvel-cli)
