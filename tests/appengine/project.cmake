quorvel_add_test(tst_quorvelproject LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quorvelproject.cpp
                 LIBS quorvel_appengine)
quorvel_add_test(tst_quorveldocument LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quorveldocument.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/../common/scriptedprompts.h LIBS quorvel_appengine)
