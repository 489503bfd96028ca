# The crash reporter: its package and report, hand-over files, the mail client, the
# dialog and style, and the whole path from a crash to a saved package.
quorvel_add_test(tst_mailgun LABEL unit
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mailgun.cpp ${CMAKE_CURRENT_LIST_DIR}/localhttpserver.h
                 LIBS quorvel_reporter)
quorvel_add_test(tst_crashreport LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_crashreport.cpp
                 LIBS quorvel_reporter)
quorvel_add_test(tst_crashreportdialog LABEL gui
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_crashreportdialog.cpp ${CMAKE_CURRENT_LIST_DIR}/localhttpserver.h
                 LIBS quorvel_reporter)
quorvel_add_test(tst_nerritstyle LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_nerritstyle.cpp
                 LIBS quorvel_reporter)
