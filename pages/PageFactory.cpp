// The page for each page type.
#include "pages/WelcomePage.h"
#include "wizard/PageFlow.h"
#include "wizard/WizardSheet.h"

CWizardPage* CreateWizardPage(unsigned int type, CDeviceData*) {
    switch (type) {
    case PAGE_WELCOME:
        return new CWelcomePage;
    default:
        // Every other type is the configuration summary, which is not built
        // yet: no page, so Next stays where it is.
        return nullptr;
    }
}
