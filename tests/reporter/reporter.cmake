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

# Runs the program itself, and the crash probe under the crash services with the real
# monitor in front of it.
quorvel_add_test(tst_reporterprogram LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reporterprogram.cpp
                 LIBS quorvel_reporter quorvel_crash)
add_dependencies(tst_reporterprogram tavrin_reporter tavrin_monitor quorvel_crashprobe)
target_compile_definitions(tst_reporterprogram PRIVATE
  REPORTER_PROGRAM="$<TARGET_FILE:tavrin_reporter>"
  CRASH_PROBE="$<TARGET_FILE:quorvel_crashprobe>"
  CRASH_MONITOR="$<TARGET_FILE:tavrin_monitor>"
  CRASH_SANITIZED=${QUORVEL_CRASH_SANITIZED})
