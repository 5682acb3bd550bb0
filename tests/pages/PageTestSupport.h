// What the page tests share: a wizard sheet with the application object and
// recorded UI services, pages pushed onto it, and the buttons clicked as a
// user would. Lab page tests also get a main() that enters the lab first.
#pragma once

#include "config/DeviceData.h"
#include "config/RciDocumentBuilder.h"
#include "util/StringTable.h"
#include "wizard/DialogTemplate.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardPage.h"
#include "wizard/WizardSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zvtest {

// A text of the string table, as the pages show it.
inline QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// Pasted, as a user gets in what the keyboard cannot type (a tab, a line
// break, letters beyond ASCII).
inline void Paste(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// The text of the first element named element in the RCI documents of
// device, as the device's XML parser reads it; null when there is none.
inline QString RciElementText(CDeviceData& device, const QString& element) {
    std::vector<std::string> documents;
    CRciDocumentBuilder().Build(device, documents);
    for (const std::string& document : documents) {
        QXmlStreamReader xml(QByteArray::fromStdString(document));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element) {
                return xml.readElementText();
            }
        }
    }
    return QString();
}

// Logins that reach the device only as RCI element text: what XML carries
// is taken as typed, control characters are refused.
struct SLoginText {
    const char* name;
    QString text;
    bool accepted;
};
inline const std::vector<SLoginText>& LoginTexts() {
    static const std::vector<SLoginText> texts = {
        {"double quote", QStringLiteral("pa\"ss"), true},
        {"backslash", QStringLiteral("pa\\ss"), true},
        {"apostrophe", QStringLiteral("it's"), true},
        {"XML markup", QStringLiteral("<a>&amp;"), true},
        {"blank and equals sign", QStringLiteral("p w=1"), true},
        {"letters beyond ASCII", QStringLiteral("p\u00e4ss\u20ac"), true},
        {"tab", QStringLiteral("pa\tss"), false},
        {"line feed", QStringLiteral("pa\nss"), false},
        {"carriage return", QStringLiteral("pa\rss"), false},
        {"control character", QStringLiteral("pa\u0001ss"), false},
        {"delete", QStringLiteral("pa\u007fss"), false},
        {"C1 control", QStringLiteral("pa\u0085ss"), false},
    };
    return texts;
}
// The rows of a _data function: each text typed into each of the two fields.
inline void AddLoginTextRows(int userField, int passwordField) {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    for (const auto& [field, name] :
         {std::pair{userField, "user name"}, std::pair{passwordField, "password"}}) {
        for (const SLoginText& login : LoginTexts()) {
            QTest::addRow("%s, %s", name, login.name) << field << login.text << login.accepted;
        }
    }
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
