quorvel_add_test(tst_recordingdiff LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordingdiff.cpp
                 LIBS quorvel_diff)
