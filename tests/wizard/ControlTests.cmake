# One executable per control class, since a QTest main runs one class.
foreach(name AboutBox FilterEdit HyperLink ReportEdit DibStatic WizardSheet WizardPage HtmlDescriptionCtrl Screenshot HelpWindow PageFlow)
    string(TOLOWER ${name} lower)
    add_executable(wizard_${lower}_tests ${CMAKE_CURRENT_LIST_DIR}/${name}Test.cpp)
    set_target_properties(wizard_${lower}_tests PROPERTIES AUTOMOC ON)
    target_link_libraries(wizard_${lower}_tests PRIVATE zvgui Qt6::Test)
    target_compile_definitions(wizard_${lower}_tests PRIVATE
        ZV_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
    add_test(NAME wizard.${name} COMMAND wizard_${lower}_tests)
    # The sheet keeps its size in the user's settings: a private place each.
    set_tests_properties(wizard.${name} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config/${name}")
endforeach()

# The same pictures on a screen of twice the pixel density.
add_test(NAME wizard.Screenshot@2x COMMAND wizard_screenshot_tests welcomePage aboutBox helpWindow
                                           realPages everyDialogTemplate)
set_tests_properties(wizard.Screenshot@2x PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config/Screenshot@2x")

# And in a dark and a high-contrast palette, beside the light pictures.
foreach(palette dark contrast)
    add_test(NAME wizard.Screenshot.${palette} COMMAND wizard_screenshot_tests)
    set_tests_properties(wizard.Screenshot.${palette} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZV_SCREENSHOT_PALETTE=${palette}")
endforeach()

# The single-instance test starts the wizard program itself.
add_executable(wizard_singleinstance_tests ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp)
set_target_properties(wizard_singleinstance_tests PROPERTIES AUTOMOC ON)
target_link_libraries(wizard_singleinstance_tests PRIVATE zvgui Qt6::Test)
target_compile_definitions(wizard_singleinstance_tests PRIVATE
    ZV_WIZARD_PROGRAM="$<TARGET_FILE:zvcfgwiz>")
add_dependencies(wizard_singleinstance_tests zvcfgwiz)
add_test(NAME wizard.SingleInstance COMMAND wizard_singleinstance_tests)
set_tests_properties(wizard.SingleInstance PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
    SKIP_RETURN_CODE 77)
