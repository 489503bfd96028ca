quorvel_add_test(tst_filearchive LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filearchive.cpp LIBS quorvel_components)
quorvel_add_test(tst_workingfolder LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_workingfolder.cpp LIBS quorvel_components)
quorvel_add_test(tst_fileutilities LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileutilities.cpp LIBS quorvel_components)
if(TARGET quorvel_components_widgets)
  quorvel_add_test(tst_filedialogs LABEL gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filedialogs.cpp
                   LIBS quorvel_components_widgets)
endif()
quorvel_add_test(tst_targzstitcher LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_targzstitcher.cpp LIBS quorvel_components)
