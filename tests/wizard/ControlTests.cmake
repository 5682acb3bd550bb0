# One executable per control class, since a QTest main runs one class.
foreach(name FilterEdit HyperLink ReportEdit DibStatic WizardSheet WizardPage)
    string(TOLOWER ${name} lower)
    add_executable(wizard_${lower}_tests ${CMAKE_CURRENT_LIST_DIR}/${name}Test.cpp)
    set_target_properties(wizard_${lower}_tests PROPERTIES AUTOMOC ON)
    target_link_libraries(wizard_${lower}_tests PRIVATE zvgui Qt6::Test)
    add_test(NAME wizard.${name} COMMAND wizard_${lower}_tests)
    set_tests_properties(wizard.${name} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endforeach()
