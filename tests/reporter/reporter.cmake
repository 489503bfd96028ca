# The crash reporter: its package and report, hand-over files, the mail client, the
# dialog and style, and the whole path from a crash to a saved package.
quorvel_add_test(tst_mailgun LABEL unit
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mailgun.cpp ${CMAKE_CURRENT_LIST_DIR}/localhttpserver.h
                 LIBS quorvel_reporter)
