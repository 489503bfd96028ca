quorvel_add_test(tst_versionnumber LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_versionnumber.cpp
                 LIBS quorvel_components)
quorvel_add_test(tst_versionchecker LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_versionchecker.cpp
                 LIBS quorvel_welcome Qt5::Network)
quorvel_add_test(tst_versionedsettings LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_versionedsettings.cpp
                 LIBS quorvel_components)
quorvel_add_test(tst_recentfiles LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recentfiles.cpp
                 LIBS quorvel_welcome)
