// zvcfgwiz: the setup wizard.
#include "wizard/CommandLine.h"
#include "wizard/PictureCheck.h"
#include "wizard/SetupWizardApp.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // --help and --version answer even while another copy runs, so they come
    // before the application's single-instance check.
    const int rc = ProcessGnuOptions(PROGRAM_TEXT_WIZARD, argc, argv);
    if (rc != COMMAND_LINE_GO_ON) {
        return rc;
    }
    // An installation check, run without a display and without showing the
    // wizard.
    if (const char* check = std::getenv("ZV_CHECK_PICTURES"); check && std::strcmp(check, "1") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QApplication checkApp(argc, argv);
        QTextStream err(stderr);
        return CheckPictures(err);
    }
    CSetupWizardApp app(argc, argv);
    return app.Run();
}
