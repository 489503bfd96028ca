# The installation as a user gets it: cmake --install into a prefix inside the build
# folder, then the installed programs, the monitor lookup, icons, file type and man pages.
set(install_test_prefix ${CMAKE_CURRENT_BINARY_DIR}/install-test-prefix)
quorvel_add_test(tst_install LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_install.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/../cli/clitestsupport.h
                 LIBS quorvel_crash quorvel_appengine Qt5::Gui)
target_include_directories(tst_install PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../cli)
target_compile_definitions(tst_install PRIVATE
  INSTALL_BUILD_DIR="${CMAKE_BINARY_DIR}" INSTALL_CMAKE="${CMAKE_COMMAND}"
  INSTALL_PREFIX="${install_test_prefix}" QUORVEL_CLI_PATH="${install_test_prefix}/bin/quorvel-cli")
add_dependencies(tst_install quorvel quorvel-cli tavrin_monitor tavrin_reporter quorvel_install_data)
