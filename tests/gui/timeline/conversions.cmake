quorvel_add_test(tst_timetextconversion LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timetextconversion.cpp
                 LIBS quorvel_timemodel)
