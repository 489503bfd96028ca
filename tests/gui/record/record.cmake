quorvel_add_test(tst_recorddialog LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recorddialog.cpp LIBS quorvel_gui)
quorvel_add_test(tst_recordingpage LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordingpage.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/../shell/testengine.h LIBS quorvel_gui)
