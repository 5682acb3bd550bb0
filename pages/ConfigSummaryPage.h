// The last page before saving: the report of every device in the run, for
// the user to check, a link that saves it as a text file, and one that saves
// the device's settings as a profile for other devices.
#pragma once

#include "wizard/WizardPage.h"

#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class CDeviceData;
class CHyperLink;
class CReportEdit;

class CConfigSummaryPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 124;

    CConfigSummaryPage();

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // The report of devices as shown and saved; with debug the lines each
    // device would be sent follow, their secrets masked.
    static std::string BuildReportText(const std::vector<CDeviceData*>& devices, bool debug);

    // The device's configuration lines with every secret replaced by one
    // "*" per character; the device itself is not touched.
    static std::vector<std::string> MaskedConfigurationLines(const CDeviceData& device);

private:
    void OnLinkClicked(int controlId);
    void SaveReport();
    void SaveProfile();
    void PlaceSaveLink();
    std::string ReportText() const;

    QPointer<CHyperLink> m_linkSave;
    QPointer<CHyperLink> m_linkSaveProfile;
    QPointer<CReportEdit> m_editReport;
};
