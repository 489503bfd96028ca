quorvel_add_test(tst_quorvelproject LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quorvelproject.cpp
                 LIBS quorvel_appengine)
