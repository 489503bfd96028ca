quorvel_add_test(tst_cliarguments LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cliarguments.cpp
                 LIBS quorvel_cli_lib)

# The end-to-end tests run the built program as a separate process.
quorvel_add_test(tst_clirecord LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clirecord.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib)
target_compile_definitions(tst_clirecord PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_clirecord quorvel-cli)

quorvel_add_test(tst_clinetns LABEL net SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clinetns.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib)
target_compile_definitions(tst_clinetns PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
target_include_directories(tst_clinetns PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../components/sacn)
add_dependencies(tst_clinetns quorvel-cli)

quorvel_add_test(tst_player LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_player.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib)
target_compile_definitions(tst_player PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_player quorvel-cli)

quorvel_add_test(tst_cliplaynetns LABEL net SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cliplaynetns.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/clitestsupport.h LIBS quorvel_cli_lib)
target_compile_definitions(tst_cliplaynetns PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_cliplaynetns quorvel-cli)

# The man page and the bash completion name every command and option of the table.
quorvel_add_test(tst_clidocumentation LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clidocumentation.cpp
                 LIBS quorvel_cli_lib)
target_compile_definitions(tst_clidocumentation PRIVATE QUORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
