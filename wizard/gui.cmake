# The Qt side of the wizard: controls, pages and the sheet.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_library(zvgui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/IpAddressEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IpAddressEdit.h)
target_sources(zvgui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FilterEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/FilterEdit.h ${CMAKE_CURRENT_LIST_DIR}/HyperLink.cpp ${CMAKE_CURRENT_LIST_DIR}/HyperLink.h)
set_target_properties(zvgui PROPERTIES AUTOMOC ON)
target_link_libraries(zvgui PUBLIC Qt6::Widgets zvcore)
target_sources(zvgui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ReportEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportEdit.h ${CMAKE_CURRENT_LIST_DIR}/DibStatic.cpp ${CMAKE_CURRENT_LIST_DIR}/DibStatic.h)
