quorvel_add_test(tst_timecodesegments LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timecodesegments.cpp
                 LIBS quorvel_appengine)
