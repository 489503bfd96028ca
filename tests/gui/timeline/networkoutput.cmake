quorvel_add_test(tst_networkoutput LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_networkoutput.cpp
                 LIBS quorvel_timeline quorvel_network)
