quorvel_add_test(tst_welcomepage LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_welcomepage.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/../../reporter/localhttpserver.h LIBS quorvel_gui Qt5::Network)
target_include_directories(tst_welcomepage PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../reporter)
target_compile_definitions(
  tst_welcomepage PRIVATE "CMAKE_PROGRAM=\"${CMAKE_COMMAND}\""
                          "BUILDINFO_SCRIPT=\"${PROJECT_SOURCE_DIR}/gui/buildinfo/write_buildinfo.cmake\"")
quorvel_add_test(tst_metadatawidget LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_metadatawidget.cpp
                 LIBS quorvel_gui)
