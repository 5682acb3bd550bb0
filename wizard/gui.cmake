# The Qt side of the wizard: controls, pages, the sheet and the resources.
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg Test)

set(ZV_RESOURCES ${PROJECT_SOURCE_DIR}/resources)

add_library(zvgui STATIC)
set_target_properties(zvgui PROPERTIES AUTOMOC ON)
target_link_libraries(zvgui PUBLIC Qt6::Widgets Qt6::Svg zvcore)
target_include_directories(zvgui PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
foreach(name IpAddressEdit FilterEdit HyperLink ReportEdit DibStatic DialogTemplate
             UiServices HelpWindow WinAppEx SetupWizardApp WizardPage WizardSheet AboutBox
             HtmlDescriptionCtrl PaletteTextBrowser PictureCheck PictureDraw ScenarioLists
             PageFlow Accessibility)
    target_sources(zvgui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/${name}.h)
endforeach()
# The pages, one pair of files each, and the factory that makes them by type.
file(GLOB ZV_PAGE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/pages/*.cpp
                                            ${PROJECT_SOURCE_DIR}/pages/*.h)
target_sources(zvgui PRIVATE ${ZV_PAGE_SOURCES})
# The Qt side of the platform layer.
target_sources(zvgui PRIVATE ${PROJECT_SOURCE_DIR}/platform/QtMessageTarget.cpp
                             ${PROJECT_SOURCE_DIR}/platform/QtMessageTarget.h)
target_link_libraries(zvgui PUBLIC zvcmdline)

# Dialog templates: dialog<N>.ui holds class Dialog<N>; pageframe.ui the frame
# of every page. The table that builds them by number is generated here.
file(GLOB ZV_DIALOG_UIS CONFIGURE_DEPENDS ${ZV_RESOURCES}/dialogs/*.ui)
qt6_wrap_ui(ZV_DIALOG_HEADERS ${ZV_DIALOG_UIS})
set(ZV_TEMPLATE_INCLUDES "")
set(ZV_TEMPLATE_CASES "")
set(ZV_TEMPLATE_IDS "")
foreach(ui ${ZV_DIALOG_UIS})
    get_filename_component(name ${ui} NAME_WE)
    string(APPEND ZV_TEMPLATE_INCLUDES "#include \"ui_${name}.h\"\n")
    if(name MATCHES "^dialog([0-9]+)$")
        set(id ${CMAKE_MATCH_1})
        string(APPEND ZV_TEMPLATE_CASES
            "    case ${id}: {\n        Ui::Dialog${id} ui;\n        ui.setupUi(form);\n        return true;\n    }\n")
        if(ZV_TEMPLATE_IDS)
            string(APPEND ZV_TEMPLATE_IDS ", ")
        endif()
        string(APPEND ZV_TEMPLATE_IDS ${id})
    elseif(NOT name STREQUAL "pageframe")
        message(FATAL_ERROR "dialog template ${ui}: name it dialog<N>.ui")
    endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/DialogTemplates.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/DialogTemplates.cpp @ONLY)
target_sources(zvgui PRIVATE ${ZV_DIALOG_HEADERS} ${CMAKE_CURRENT_BINARY_DIR}/DialogTemplates.cpp)

# Pictures, scenario pages and help pages, under qrc:/pictures, /scenarios and /help.
file(GLOB ZV_RESOURCE_FILES CONFIGURE_DEPENDS
    ${ZV_RESOURCES}/pictures/*.svg
    ${ZV_RESOURCES}/scenarios/*.htm ${ZV_RESOURCES}/scenarios/*.gif ${ZV_RESOURCES}/scenarios/*.css
    ${ZV_RESOURCES}/help/*.html ${ZV_RESOURCES}/help/*.css)
qt6_add_resources(zvgui wizard_resources PREFIX "/" BASE ${ZV_RESOURCES} FILES ${ZV_RESOURCE_FILES})

# The pictures drawn at a pixel ratio of 1 by the build, under qrc:/pixels,
# uncompressed: at most starts the wizard takes these and draws none.
add_executable(zvpicture-pixels ${CMAKE_CURRENT_LIST_DIR}/tools/PicturePixels.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/PictureDraw.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/PictureDraw.h)
target_include_directories(zvpicture-pixels PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zvpicture-pixels PRIVATE Qt6::Gui Qt6::Svg)
file(GLOB ZV_PICTURE_SVGS CONFIGURE_DEPENDS ${ZV_RESOURCES}/pictures/*.svg)
set(ZV_PIXELS_DIR ${CMAKE_CURRENT_BINARY_DIR}/pixels)
set(ZV_PIXELS_FILES "")
foreach(svg ${ZV_PICTURE_SVGS})
    get_filename_component(name ${svg} NAME_WE)
    list(APPEND ZV_PIXELS_FILES ${ZV_PIXELS_DIR}/${name}.pixels)
endforeach()
add_custom_command(OUTPUT ${ZV_PIXELS_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZV_PIXELS_DIR}
    COMMAND zvpicture-pixels ${ZV_PIXELS_DIR} ${ZV_PICTURE_SVGS}
    DEPENDS zvpicture-pixels ${ZV_PICTURE_SVGS}
    COMMENT "Drawing the pictures at a pixel ratio of 1")
qt6_add_resources(zvgui wizard_pixels PREFIX "/pixels" BASE ${ZV_PIXELS_DIR}
                  FILES ${ZV_PIXELS_FILES} OPTIONS --no-compress)

# Renders a template to PNG, for whoever edits the templates.
add_executable(zvdialog-preview ${CMAKE_CURRENT_LIST_DIR}/tools/DialogPreview.cpp)
target_link_libraries(zvdialog-preview PRIVATE zvgui)

add_executable(zvcfgwiz ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zvcfgwiz PRIVATE zvgui)
install(TARGETS zvcfgwiz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT wizard)
