// zvcfgwiz: the setup wizard.
#include "wizard/CommandLine.h"
#include "wizard/SetupWizardApp.h"

int main(int argc, char** argv) {
    // --help and --version answer even while another copy runs, so they come
    // before the application's single-instance check.
    const int rc = ProcessGnuOptions(PROGRAM_TEXT_WIZARD, argc, argv);
    if (rc != COMMAND_LINE_GO_ON) {
        return rc;
    }
    CSetupWizardApp app(argc, argv);
    return app.Run();
}
