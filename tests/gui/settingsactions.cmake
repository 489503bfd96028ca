quorvel_add_test(tst_settingsactions LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsactions.cpp
                 LIBS quorvel_gui)
