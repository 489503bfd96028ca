quorvel_add_test(tst_timelinechanges LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timelinechanges.cpp
                 LIBS quorvel_timeline)
