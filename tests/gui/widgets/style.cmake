if(TARGET quorvel_widgets)
  quorvel_add_test(tst_quorvelstyle LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quorvelstyle.cpp
                   LIBS quorvel_widgets)
endif()
