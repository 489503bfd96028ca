quorvel_add_test(tst_artnetnode LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_artnetnode.cpp ${CMAKE_CURRENT_LIST_DIR}/fakedatagramsocket.h
  LIBS quorvel_network)
quorvel_add_test(tst_networkinterfaces LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_networkinterfaces.cpp
  LIBS quorvel_network)
quorvel_add_test(tst_networknetns LABEL net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_networknetns.cpp
  LIBS quorvel_network)
quorvel_add_test(tst_networkstatistics LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_networkstatistics.cpp
  LIBS quorvel_network)
quorvel_add_test(tst_arttimecode LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_arttimecode.cpp
  LIBS quorvel_network)
