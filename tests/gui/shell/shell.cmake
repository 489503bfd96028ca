quorvel_add_test(tst_quorvelgui LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quorvelgui.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/testengine.h LIBS quorvel_gui)
quorvel_add_test(tst_quorvelapp LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quorvelapp.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/testengine.h LIBS quorvel_gui)
