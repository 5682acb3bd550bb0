// What the page tests share: a wizard sheet with the application object and
// recorded UI services, pages pushed onto it, and the buttons clicked as a
// user would. Lab page tests also get a main() that enters the lab first.
#pragma once

#include "config/DeviceData.h"
#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardPage.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zvtest {

// A text of the string table, as the pages show it.
inline QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// The control id of the widget with the focus (or of its nearest parent
// with one); -1 when none.
inline int FocusedControlId() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (ControlId(w) != -1) {
            return ControlId(w);
        }
    }
    return -1;
}

// Stands for a page a test does not look into: remembers its type.
class CStubPage : public CWizardPage {
    Q_OBJECT

public:
    explicit CStubPage(unsigned int type) : CWizardPage(116), m_nType(type) {}
    unsigned int m_nType;
};

// One wizard run: the application, the sheet on its welcome page, UI
// services that answer instead of blocking.
class CPageHarness {
public:
    // realPages: the sheet makes real pages by type; else stub pages, so
    // that a test sees which type a page asked for.
    explicit CPageHarness(bool realPages = false)
        : m_app(1, Argv()), m_sheet(10, nullptr, 0, QStringLiteral("bitmap106")) {
        if (!realPages) {
            m_sheet.SetPageFactory([this](unsigned int type, CDeviceData* device) -> CWizardPage* {
                m_requested.push_back(type);
                auto* page = new CStubPage(type);
                page->SetDevice(device);
                return page;
            });
        }
        m_app.m_pMainWnd = &m_sheet;
        m_sheet.Start();
        m_sheet.show();
    }
    // A page taken off the stack belongs to whoever pushed it: for the
    // pages a test pushed, the harness; the pages they made go with them.
    ~CPageHarness() {
        for (CWizardPage* page : m_pushed) {
            page->DeleteNextChain();
            const auto& pages = m_sheet.Pages();
            if (std::find(pages.begin(), pages.end(), page) == pages.end()) {
                delete page;
            }
        }
        m_app.m_pMainWnd = nullptr;
    }

    // Pushes page for device; the harness sees that it is deleted.
    template <class Page>
    Page* Push(Page* page, CDeviceData* device) {
        CWizardPage* base = page;
        if (std::find(m_pushed.begin(), m_pushed.end(), base) == m_pushed.end()) {
            m_pushed.push_back(base);
        }
        m_sheet.PushPageForDevice(base, device);
        return page;
    }
    CDeviceData* AddDevice(std::unique_ptr<CDeviceData> device) {
        return m_app.AddDevice(std::move(device));
    }

    void Click(int buttonId) { QTest::mouseClick(m_sheet.Button(buttonId), Qt::LeftButton); }
    void Next() { Click(CWizardSheet::ID_NEXT); }
    void Back() { Click(CWizardSheet::ID_BACK); }
    void Skip() { Click(CWizardSheet::ID_SKIP); }

    CWizardPage* Active() const { return m_sheet.GetActivePage(); }
    // The type of the page shown now (stub or real).
    unsigned int ActiveType() const { return Active() ? Active()->GetPageType() : 0; }
    QWidget* Control(int id) const { return Active() ? Active()->GetDlgItem(id) : nullptr; }
    template <class T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }

    CRecordingUiServices m_ui;
    CSetupWizardApp m_app;
    CWizardSheet m_sheet;
    std::vector<unsigned int> m_requested;

private:
    std::vector<CWizardPage*> m_pushed;

    static char** Argv() {
        static char name[] = "zvcfgwiz";
        static char* argv[] = {name, nullptr};
        return argv;
    }
};

}  // namespace zvtest
