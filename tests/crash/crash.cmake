# Crash capture: shared client facts, the handler's dumps, the monitor hand-off.
add_executable(quorvel_crashprobe ${CMAKE_CURRENT_LIST_DIR}/crashprobe.cpp)
target_link_libraries(quorvel_crashprobe PRIVATE quorvel_crash quorvel_warnings Threads::Threads)

# QUORVEL_SANITIZE is a comma list, which a generator expression would split.
if(QUORVEL_SANITIZE)
  set(QUORVEL_CRASH_SANITIZED 1)
else()
  set(QUORVEL_CRASH_SANITIZED 0)
endif()
quorvel_add_test(tst_crashcapture LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_crashcapture.cpp
                 LIBS quorvel_crash)
add_dependencies(tst_crashcapture quorvel_crashprobe tavrin_monitor quorvel_crash_signal)
target_compile_definitions(tst_crashcapture PRIVATE
  CRASH_PROBE="$<TARGET_FILE:quorvel_crashprobe>"
  CRASH_MONITOR="$<TARGET_FILE:tavrin_monitor>"
  CRASH_SIGNAL_OBJECTS="$<JOIN:$<TARGET_OBJECTS:quorvel_crash_signal>,|>"
  CRASH_SANITIZED=${QUORVEL_CRASH_SANITIZED})

quorvel_add_test(tst_sharedclientinfo LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sharedclientinfo.cpp
                 LIBS quorvel_crash)
