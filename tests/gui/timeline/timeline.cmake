quorvel_add_test(tst_timemodel LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemodel.cpp LIBS quorvel_timemodel)
quorvel_add_test(tst_trimstate LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trimstate.cpp LIBS quorvel_timeline)
quorvel_add_test(tst_timelineplayer LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timelineplayer.cpp
                 LIBS quorvel_timeline)
