# The recorder's start-up and memory against a bare Qt window program started the same way.
find_package(X11 REQUIRED)
add_executable(barewindow ${CMAKE_CURRENT_LIST_DIR}/barewindow.cpp)
target_link_libraries(barewindow PRIVATE quorvel_warnings Qt5::Widgets)

quorvel_add_bench(bench_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gui.cpp ${CMAKE_CURRENT_LIST_DIR}/mapwatcher.cpp
                  LIBS quorvel_appengine quorvel_benchrecording X11::X11)
target_compile_definitions(bench_gui PRIVATE QUORVEL_GUI_PATH="$<TARGET_FILE:quorvel>"
                                             BAREWINDOW_PATH="$<TARGET_FILE:barewindow>")
add_dependencies(bench_gui quorvel barewindow)
