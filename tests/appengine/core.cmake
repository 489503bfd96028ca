quorvel_add_test(tst_recordingstore LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordingstore.cpp
                 LIBS quorvel_appengine)
quorvel_add_test(tst_recordconditions LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordconditions.cpp
                 LIBS quorvel_appengine)
quorvel_add_test(tst_sessionevents LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sessionevents.cpp
                 LIBS quorvel_appengine)
quorvel_add_test(tst_capture LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capture.cpp LIBS quorvel_appengine)
quorvel_add_test(tst_capturenetns LABEL net SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capturenetns.cpp
                 LIBS quorvel_appengine)
target_include_directories(tst_capturenetns PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../components/sacn)
quorvel_add_test(tst_universenumbers LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_universenumbers.cpp
                 LIBS quorvel_appengine)
quorvel_add_test(tst_recordingchecks LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordingchecks.cpp
                 LIBS quorvel_appengine)
quorvel_add_test(tst_networkreport LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_networkreport.cpp
                 LIBS quorvel_appengine)
