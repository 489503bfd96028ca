quorvel_add_test(tst_preferences LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_preferences.cpp
                 LIBS quorvel_appengine)
