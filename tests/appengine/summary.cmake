quorvel_add_test(tst_channelsummary LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_channelsummary.cpp
                 LIBS quorvel_appengine)
