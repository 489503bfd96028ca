# A recorder killed with SIGKILL in mid-recording: the next start runs, keeps the folder
# the killed one left, and `recover` brings the recording back. Runs the built quorvel-cli as separate processes.
quorvel_add_test(tst_faultsigkill LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faultsigkill.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/../cli/clitestsupport.h)
target_include_directories(tst_faultsigkill PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../cli)
target_compile_definitions(tst_faultsigkill PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(tst_faultsigkill quorvel-cli)
