// How the selected ports will be used: one of the scenarios of a list that
// the device's model and firmware support, shown one at a time with its
// description. One class serves the main, modem, incoming and outgoing
// network lists.
#pragma once

#include "wizard/ScenarioLists.h"
#include "wizard/WizardPage.h"

#include <QPointer>

#include <cstddef>
#include <vector>

class CHtmlDescriptionCtrl;
class QComboBox;
class QScrollBar;

class CScenarioPage : public CWizardPage {
    Q_OBJECT

public:
    static constexpr int IDD = 121;

    CScenarioPage(const SCENARIO_ENTRY* list, std::size_t count);

    void DoDataExchange(bool bSaveAndValidate) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    // The scenario of the entry on display, for the help topic.
    unsigned int HelpScenario() const override;

    // Whether the list offers scenario to device (its model, firmware and
    // whether the built-in modem line is among the selected ports).
    static bool IsScenarioOffered(const CDeviceData& device, unsigned int scenario);

    const std::vector<SCENARIO_ENTRY>& Shown() const { return m_shown; }
    int GetSelected() const { return m_nSelected; }

protected:
    // The platform's; 4 and lower (0: unknown) has no redirector page.
    virtual int WindowsMajorVersion() const;

private:
    void BuildShown();
    void ShowEntry(int index);
    int ShownIndex() const;
    int InitialIndex() const;

    QPointer<QComboBox> m_cboScenario;
    QPointer<QScrollBar> m_scrollScenario;
    QPointer<CHtmlDescriptionCtrl> m_htmlDescription;
    const SCENARIO_ENTRY* m_pList;
    std::size_t m_nListCount;
    std::vector<SCENARIO_ENTRY> m_shown;
    int m_nSelected = 0;
};
