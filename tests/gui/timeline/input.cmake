quorvel_add_test(tst_millisecondsinput LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_millisecondsinput.cpp
                 LIBS quorvel_timeline)
