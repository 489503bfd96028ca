quorvel_add_test(tst_sacnreceiver LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sacnreceiver.cpp ${CMAKE_CURRENT_LIST_DIR}/sacntestpackets.h
  LIBS quorvel_sacn)
target_include_directories(tst_sacnreceiver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../network)
quorvel_add_test(tst_sacnnetns LABEL net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sacnnetns.cpp ${CMAKE_CURRENT_LIST_DIR}/sacntestpackets.h
  LIBS quorvel_sacn)
quorvel_add_test(tst_dmxsenders LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dmxsenders.cpp ${CMAKE_CURRENT_LIST_DIR}/../../network/fakedatagramsocket.h
  LIBS quorvel_sacn)
target_include_directories(tst_dmxsenders PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../network)
