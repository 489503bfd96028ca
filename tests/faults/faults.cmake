# Faults from outside: malformed datagrams while recording, a full file system under a
# save, and damaged recording files.
quorvel_add_test(tst_faultflood LABEL net SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faultflood.cpp
                 LIBS quorvel_appengine)
target_include_directories(tst_faultflood PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../appengine
                                                  ${CMAKE_CURRENT_LIST_DIR}/../components/sacn)
quorvel_add_test(tst_faultdiskfull LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faultdiskfull.cpp
                 LIBS quorvel_appengine)
quorvel_add_test(tst_faultdamagedfile LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faultdamagedfile.cpp
                 LIBS quorvel_appengine)
