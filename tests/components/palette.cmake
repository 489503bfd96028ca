if(TARGET quorvel_components_widgets)
  quorvel_add_test(tst_nerritpalette LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_nerritpalette.cpp
                   LIBS quorvel_components_widgets)
endif()
