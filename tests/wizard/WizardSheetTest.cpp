/*
 * Drives the wizard sheet with small test pages and checks how it moves between them, which pages
 * it keeps or deletes, how flag words set its buttons and which help topic it opens. A page
 * factory set in init makes the pages. Next saves the page's value, asks for a following page
 * under the policy chosen by the test, and pushes it. A page that leaves the sheet loses its
 * widget but may live on as an object, so the tests compare page pointers to tell a reused page
 * from a new one.
 */
#include "wizard/WizardSheet.h"

#include "config/DeviceData.h"
#include "wizard/PageFlow.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// A page that keeps one value and whose Next follows the cache policy and
// type a test gives it.
class CTestPage : public CWizardPage {
    Q_OBJECT

public:
    // 116 is the dialog number of these pages, and the help tests expect it back as their topic.
    explicit CTestPage(unsigned int type) : CWizardPage(116), m_nType(type) {}

    // Runs for each new widget, so a page that comes back fills a new edit from m_strValue, which
    // outlived the old one.
    bool OnInitDialog() override {
        CWizardPage::OnInitDialog();
        // The page's data goes into a control of its new widget.
        auto* edit = new QLineEdit(Widget());
        edit->setObjectName(QStringLiteral("value"));
        edit->setText(m_strValue);
        return true;
    }
    // Takes the value out of the edit while the widget still exists. If the edit is not found, the
    // value saved earlier stays.
    bool OnKillActive() override {
        if (auto* edit = Widget()->findChild<QLineEdit*>(QStringLiteral("value"))) {
            m_strValue = edit->text();
        }
        return true;
    }
    int OnWizardNext() override {
        OnKillActive();
        // The value is saved first. Then the policy decides whether m_pNextPage is kept or
        // replaced, so that pointer is read after this call and not before.
        EnsureNextPage(m_nNextTypeWanted, m_policy);
        return PushPage(m_pNextPage);
    }
    // Counts the calls, so a test can tell that the Skip button reached the page as well as the
    // sheet.
    int OnWizardSkip() override {
        ++m_nSkips;
        return 0;
    }

    QLineEdit* Edit() const { return Widget()->findChild<QLineEdit*>(QStringLiteral("value")); }

    unsigned int m_nType;
    // By default a page is followed by one of type 2, so pressing Next twice from the first page
    // gives the types 1, 2, 2.
    unsigned int m_nNextTypeWanted = 2;
    CachePolicy m_policy = CACHE_ONCE;
    QString m_strValue;
    int m_nSkips = 0;
};

// Behaves like its base, but Q_OBJECT gives it a meta-object of its own, by which GoBackToPage and
// qobject_cast can tell it apart.
class COtherPage : public CTestPage {
    Q_OBJECT

public:
    using CTestPage::CTestPage;
};

}  // namespace

class CWizardSheetTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CRecordingUiServices> m_ui;
    std::unique_ptr<CWizardSheet> m_sheet;

    // The cast holds because init replaces the welcome page and the factory makes nothing but
    // CTestPage and its subclass.
    CTestPage* Page(int index) const {
        return static_cast<CTestPage*>(m_sheet->Pages()[static_cast<size_t>(index)]);
    }
    CTestPage* Active() const { return static_cast<CTestPage*>(m_sheet->GetActivePage()); }
    // Clicks the real button, so a disabled Next would leave the sheet where it is.
    void Next() { QTest::mouseClick(m_sheet->Button(CWizardSheet::ID_NEXT), Qt::LeftButton); }
    void Back() { QTest::mouseClick(m_sheet->Button(CWizardSheet::ID_BACK), Qt::LeftButton); }

private slots:
    void init() {
        m_ui = std::make_unique<CRecordingUiServices>();
        m_sheet = std::make_unique<CWizardSheet>(10, nullptr, 0, QStringLiteral("bitmap106"));
        // Set before CreatePage is called below, so that the first page comes from here too. Type
        // 7 is the one that gives the other class.
        m_sheet->SetPageFactory([](unsigned int type, CDeviceData*) -> CWizardPage* {
            if (type == 7) {
                return new COtherPage(type);
            }
            return new CTestPage(type);
        });
        // The welcome page of a test sheet is one of ours too.
        m_sheet->RemovePageFromStack(m_sheet->Pages()[0]);
        // Added before Start, which opens the first page on the stack.
        m_sheet->AppendPage(m_sheet->CreatePage(1, nullptr));
        m_sheet->Start();
        m_sheet->show();
    }
    void cleanup() {
        m_sheet.reset();
        m_ui.reset();
    }

    void startsOnTheFirstPageWithBackDisabled() {
        QCOMPARE(m_sheet->CurrentIndex(), 0);
        QCOMPARE(Active()->GetPageType(), 1u);
        QVERIFY(Active()->Widget()->isVisible());
        QCOMPARE(m_sheet->windowTitle(), QStringLiteral("Zuvo Device Setup Wizard"));
        // Going back from the first page must do nothing, even when called directly and not
        // through the disabled button.
        m_sheet->GoBack();
        QCOMPARE(m_sheet->CurrentIndex(), 0);
    }

    void onceCacheShowsTheSamePageWithItsValues() {
        Next();
        CTestPage* second = Active();
        QCOMPARE(second->GetPageType(), 2u);
        second->Edit()->setText(QStringLiteral("typed"));
        Back();
        QCOMPARE(m_sheet->CurrentIndex(), 0);
        QVERIFY(!second->HasWidget());  // off the sheet, the object lives on
        Next();
        // The same object, not an equal one: under CACHE_ONCE the page made by the first Next is
        // kept, and its new edit is filled from the saved value.
        QCOMPARE(Active(), second);
        QCOMPARE(second->Edit()->text(), QStringLiteral("typed"));
    }

    void byTypeCacheDiscardsTheOldChain() {
        Page(0)->m_policy = CWizardPage::CACHE_BY_TYPE;
        Next();
        // A QPointer turns null when its object is deleted, so the test can see the deletion
        // without touching a dead page.
        QPointer<CTestPage> second = Active();
        Next();
        QPointer<CTestPage> third = Active();
        Back();
        Back();
        // Same type again: reused.
        Next();
        QCOMPARE(Active(), second.data());
        Back();
        // Another choice: the old page and everything behind it go.
        Page(0)->m_nNextTypeWanted = 5;
        // The kept page has type 2 and type 5 is wanted, so it does not match. The third page
        // could be reached through the second alone and is deleted with it.
        Next();
        QVERIFY(second.isNull());
        QVERIFY(third.isNull());
        QCOMPARE(Active()->GetPageType(), 5u);
    }

    void alwaysCacheMakesANewPageEachTime() {
        Page(0)->m_policy = CWizardPage::CACHE_ALWAYS;
        Next();
        QPointer<CTestPage> first = Active();
        Back();
        Next();
        // The old page is deleted although the type is the same, and the new one takes its place,
        // so the stack still holds two pages.
        QVERIFY(first.isNull());
        QCOMPARE(m_sheet->Pages().size(), size_t(2));
    }

    void goBackToPageRemovesThePagesInBetween() {
        Page(0)->m_nNextTypeWanted = 7;  // a COtherPage
        Next();
        Next();
        // The stack now holds the types 1, 7, 2, 2, with the last one at index 3.
        Next();
        QCOMPARE(m_sheet->CurrentIndex(), 3);
        // Goes down from index 3 to the page of that class at index 1 and takes the two above it
        // off the stack.
        m_sheet->GoBackToPage(&COtherPage::staticMetaObject);
        QCOMPARE(m_sheet->CurrentIndex(), 1);
        QVERIFY(qobject_cast<COtherPage*>(Active()));
        QCOMPARE(m_sheet->Pages().size(), size_t(2));
        // No page of that class below: the current page stays.
        m_sheet->GoBackToPage(&QPushButton::staticMetaObject);
        QCOMPARE(m_sheet->CurrentIndex(), 1);
    }

    void skipRemovesThePagesAfterTheCurrentOne() {
        CWizardPage* queued1 = m_sheet->CreatePage(3, nullptr);
        CWizardPage* queued2 = m_sheet->CreatePage(4, nullptr);
        QVERIFY(m_sheet->AppendPage(queued1));
        QVERIFY(m_sheet->AppendPage(queued2));
        // A page can be on the stack once, so a second append is refused, as is a null page.
        QVERIFY(!m_sheet->AppendPage(queued2));
        QVERIFY(!m_sheet->AppendPage(nullptr));
        // Skip starts disabled and would ignore the click; this word turns it on.
        m_sheet->SetWizardButtonsEx(0x10000203);
        QTest::mouseClick(m_sheet->Button(CWizardSheet::ID_SKIP), Qt::LeftButton);
        QCOMPARE(m_sheet->Pages().size(), size_t(1));
        QCOMPARE(Page(0)->m_nSkips, 1);
        // Skip has already taken the page off the stack, so there is nothing to remove. It did not
        // delete the page, which is why the test does so below.
        QVERIFY(!m_sheet->RemovePageFromStack(queued1));
        delete queued1;
        delete queued2;
    }

    void restartEmptiesTheDeviceList() {
        char name[] = "zvcfgwiz";
        // Qt keeps using argc and argv, so the name and this array must live as long as the
        // application object.
        char* argv[] = {name, nullptr};
        CSetupWizardApp app(1, argv);
        app.AddDevice(std::make_unique<CDeviceData>(1));
        app.AddDevice(std::make_unique<CDeviceData>(1));
        Next();
        Next();
        // Leaves the first page alone on the stack and drops both devices, but keeps the link from
        // that page to its next one.
        m_sheet->RestartWizard();
        QCOMPARE(m_sheet->CurrentIndex(), 0);
        QCOMPARE(m_sheet->Pages().size(), size_t(1));
        QVERIFY(Active()->Widget()->isVisible());
        QVERIFY(app.m_devices.empty());
        // The first page's next page is the same object again.
        CWizardPage* second = Page(0)->GetNextPage();
        Next();
        QCOMPARE(m_sheet->GetActivePage(), second);
    }

    // The words are sums of flags: 1 enables Back, 2 enables Next, 4 shows Finish enabled and 8
    // shows it disabled. So 9 is 8 + 1: Back enabled beside a disabled Finish. Skip needs 0x200
    // together with the top bit.
    void buttonFlagWords_data() {
        QTest::addColumn<uint>("flags");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("finishShown");
        QTest::addColumn<bool>("finishEnabled");
        QTest::addColumn<bool>("skip");
        // Skip starts disabled; words without the top bits leave it alone.
        QTest::newRow("1") << 1u << true << false << false << false << false;
        QTest::newRow("2") << 2u << false << true << false << false << false;
        QTest::newRow("3") << 3u << true << true << false << false << false;
        QTest::newRow("4") << 4u << false << false << true << true << false;
        QTest::newRow("8") << 8u << false << false << true << false << false;
        QTest::newRow("9") << 9u << true << false << true << false << false;
        QTest::newRow("0x10000201") << 0x10000201u << true << false << false << false << true;
        QTest::newRow("0x10000203") << 0x10000203u << true << true << false << false << true;
        QTest::newRow("top bit without 0x200") << 0x10000003u << true << true << false << false
                                               << false;
    }
    void buttonFlagWords() {
        QFETCH(uint, flags);
        QFETCH(bool, back);
        QFETCH(bool, next);
        QFETCH(bool, finishShown);
        QFETCH(bool, finishEnabled);
        QFETCH(bool, skip);
        m_sheet->SetWizardButtonsEx(flags);
        QCOMPARE(m_sheet->Button(CWizardSheet::ID_BACK)->isEnabled(), back);
        QPushButton* nextButton = m_sheet->Button(CWizardSheet::ID_NEXT);
        QPushButton* finish = m_sheet->Button(CWizardSheet::ID_FINISH);
        // Next counts as on when it is both visible and enabled, so a row with false does not say
        // which of the two is missing.
        QCOMPARE(nextButton->isVisible() && nextButton->isEnabled(), next);
        QCOMPARE(finish->isVisible(), finishShown);
        QCOMPARE(finish->isEnabled(), finishEnabled);
        QCOMPARE(m_sheet->Button(CWizardSheet::ID_SKIP)->isEnabled(), skip);
    }

    void skipKeepsItsStateForWordsWithoutTheTopBits() {
        m_sheet->SetWizardButtonsEx(0x10000201);
        // 3 speaks for Back and Next alone, so the Skip enabled by the word before must stay
        // enabled.
        m_sheet->SetWizardButtonsEx(3);
        QVERIFY(m_sheet->Button(CWizardSheet::ID_SKIP)->isEnabled());
        m_sheet->DisableSkipButton();
        QVERIFY(!m_sheet->Button(CWizardSheet::ID_SKIP)->isEnabled());
    }

    void buttonRowOrder() {
        const int order[] = {CWizardSheet::ID_BACK, CWizardSheet::ID_NEXT, CWizardSheet::ID_SKIP,
                             CWizardSheet::ID_CANCEL, CWizardSheet::ID_HELP};
        int lastX = -1;
        for (int id : order) {
            // Mapped to the sheet, because x() counts from a button's own parent and could not be
            // compared across parents.
            const int x = m_sheet->Button(id)->mapTo(m_sheet.get(), QPoint(0, 0)).x();
            QVERIFY2(x > lastX, qPrintable(QString::number(id)));
            lastX = x;
        }
        QCOMPARE(m_sheet->Button(CWizardSheet::ID_SKIP)->text(), QStringLiteral(" &Skip >>"));
        QCOMPARE(m_sheet->Button(CWizardSheet::ID_ABOUT)->text(), QStringLiteral("&About..."));
    }

    // A number below HELP_BASE is taken as a topic. Above it, the rest is a dialog number, which
    // may need the page type or scenario to settle the topic: 183 gives 700 on page type 26 and
    // 800 on 27, and 121 gives 508 for scenario 18 but 400 for none. 120 has no entry of its own
    // and comes back as 120.
    void helpTopics_data() {
        QTest::addColumn<uint>("pageType");
        QTest::addColumn<uint>("scenario");
        QTest::addColumn<uint>("data");
        QTest::addColumn<uint>("topic");
        const uint base = CWizardSheet::HELP_BASE;
        QTest::newRow("topic numbers pass") << 1u << 0u << 2000u << 2000u;
        QTest::newRow("zero opens nothing") << 1u << 0u << 0u << 0u;
        QTest::newRow("discovery") << 2u << 0u << base + 118 << 200u;
        QTest::newRow("discovery, bridge peer") << 2u << 18u << base + 118 << 1000u;
        QTest::newRow("scenario, serial bridge") << 9u << 18u << base + 121 << 508u;
        QTest::newRow("scenario, comvia") << 9u << 1u << base + 121 << 509u;
        QTest::newRow("scenario, custom") << 9u << 21u << base + 121 << 520u;
        QTest::newRow("scenario, none") << 9u << 0u << base + 121 << 400u;
        QTest::newRow("save") << 29u << 0u << base + 122 << 1630u;
        QTest::newRow("summary") << 28u << 0u << base + 124 << 1620u;
        QTest::newRow("port selection") << 8u << 0u << base + 158 << 1610u;
        QTest::newRow("incoming PPP") << 26u << 0u << base + 183 << 700u;
        QTest::newRow("outgoing PPP") << 27u << 0u << base + 183 << 800u;
        QTest::newRow("mobile") << 5u << 0u << base + 189 << 1640u;
        QTest::newRow("management server") << 6u << 0u << base + 190 << 1650u;
        QTest::newRow("proxy") << 7u << 0u << base + 191 << 1660u;
        QTest::newRow("IP settings: its own number") << 3u << 0u << base + 120 << 120u;
    }
    void helpTopics() {
        QFETCH(uint, pageType);
        QFETCH(uint, scenario);
        QFETCH(uint, data);
        QFETCH(uint, topic);
        // The topic depends on the active page, so its type and scenario must be set before the
        // number is mapped.
        Active()->SetPageType(pageType);
        Active()->SetScenario(scenario);
        QCOMPARE(m_sheet->MapHelpTopic(data), topic);
    }

    void helpButtonAndF1OpenThePageTopic() {
        QTest::mouseClick(m_sheet->Button(CWizardSheet::ID_HELP), Qt::LeftButton);
        // QApplication::focusWidget() is null while no window of the program is active, so the key
        // press has to wait for this.
        m_sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
        // F1 from whatever control has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        // One entry from the button and one from F1, so neither way opens the help twice.
        QCOMPARE(m_ui->m_helpTopics, (std::vector<int>{116, 116}));
    }

    void aboutOpensTheAboutBox() {
        QTest::mouseClick(m_sheet->Button(CWizardSheet::ID_ABOUT), Qt::LeftButton);
        // The recorder notes the title of the dialog, so the test can tell which one was opened
        // without looking for its window.
        QCOMPARE(m_ui->m_dialogTitles, (std::vector<QString>{"About Zuvo Device Setup Wizard"}));
    }

    void cancelCloses() {
        QTest::mouseClick(m_sheet->Button(CWizardSheet::ID_CANCEL), Qt::LeftButton);
        QVERIFY(!m_sheet->isVisible());
        // Rejected is how a QDialog tells its caller that it was cancelled, so closing the window
        // is not the whole effect.
        QCOMPARE(m_sheet->result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(CWizardSheetTest)
#include "WizardSheetTest.moc"
