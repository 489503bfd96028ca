quorvel_add_test(tst_widgetkit LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_widgetkit.cpp LIBS quorvel_widgets)
quorvel_add_test(tst_popover LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_popover.cpp LIBS quorvel_widgets)
