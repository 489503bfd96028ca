# Recordings written straight into a store, the input of several benchmarks.
add_library(quorvel_benchrecording STATIC ${CMAKE_CURRENT_LIST_DIR}/syntheticrecording.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/syntheticrecording.h)
target_include_directories(quorvel_benchrecording PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quorvel_benchrecording PUBLIC quorvel_appengine PRIVATE quorvel_warnings)
