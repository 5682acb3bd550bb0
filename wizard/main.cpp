// zvcfgwiz: the setup wizard.
#include "wizard/SetupWizardApp.h"

int main(int argc, char** argv) {
    CSetupWizardApp app(argc, argv);
    return app.Run();
}
