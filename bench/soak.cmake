# The soak: the recorder's engine and window in-process and quorvel-cli, cycle after cycle.
quorvel_add_bench(bench_soak
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_soak.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/soak/clisoak.cpp ${CMAKE_CURRENT_LIST_DIR}/soak/clisoak.h
                          ${CMAKE_CURRENT_LIST_DIR}/soak/countcheck.cpp ${CMAKE_CURRENT_LIST_DIR}/soak/countcheck.h
                          ${CMAKE_CURRENT_LIST_DIR}/soak/guisoak.cpp ${CMAKE_CURRENT_LIST_DIR}/soak/guisoak.h
                          ${CMAKE_CURRENT_LIST_DIR}/soak/processsample.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/soak/processsample.h
                          ${CMAKE_CURRENT_LIST_DIR}/soak/responsivenessprobe.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/soak/responsivenessprobe.h
                          ${CMAKE_CURRENT_LIST_DIR}/soak/soakengine.h
                          ${CMAKE_CURRENT_LIST_DIR}/soak/soakreport.cpp ${CMAKE_CURRENT_LIST_DIR}/soak/soakreport.h
                  LIBS quorvel_gui quorvel_testcommon)
target_include_directories(bench_soak PRIVATE ${CMAKE_CURRENT_LIST_DIR}/soak)
target_compile_definitions(bench_soak PRIVATE QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>")
add_dependencies(bench_soak quorvel-cli dmxsender)
