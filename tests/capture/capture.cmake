quorvel_add_test(tst_captureframe LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captureframe.cpp ${CMAKE_CURRENT_LIST_DIR}/capturewriter.h
  LIBS quorvel_capture)
quorvel_add_test(tst_captureimport LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captureimport.cpp ${CMAKE_CURRENT_LIST_DIR}/capturewriter.h
  LIBS quorvel_capture)
