quorvel_add_test(tst_timelinegeometry LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timelinegeometry.cpp
                 LIBS quorvel_timeline)
quorvel_add_test(tst_timelineviews LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timelineviews.cpp
                 LIBS quorvel_timeline)
