// Every page and dialog at the desktop's font, at that family in 12 points
// and at a condensed font (and, run again at QT_SCALE_FACTOR=2, on a dense
// screen): no text is cut off, no two controls overlap unless one holds the
// other, every control lies inside its window, and the lists take the room
// when the window grows. The demo's devices fill the device list.
#include "tests/pages/PageWalk.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>

using zvtest::CPageWalk;

namespace {

// Names a widget in fault lines and messages; one without an object name goes by its class, such
// as "QLabel".
QString Name(const QWidget* w) {
    return w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className())
                                     : w->objectName();
}

// What is wrong with how control w shows its text; empty when it fits.
QString TextClipped(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // A label with no text, or one that shows a picture, has nothing that could be cut off.
        if (label->text().isEmpty() || !label->pixmap().isNull()) {
            return {};
        }
        // Wrapped text adapts to the width it is given, so only the height can fall short: if the
        // text needs 48 at the present width and the label is 32 high, that is a fault.
        if (label->wordWrap()) {
            const int need = label->heightForWidth(label->width());
            return need > label->height()
                       ? QStringLiteral("wrapped text needs %1 high, has %2")
                             .arg(need)
                             .arg(label->height())
                       : QString();
        }
        // Without wrapping the size hint covers the whole text and the label's margins, so a lack
        // in either direction cuts it.
        const QSize need = label->sizeHint();
        return need.width() > label->width() || need.height() > label->height()
                   ? QStringLiteral("text needs %1x%2, has %3x%4")
                         .arg(need.width())
                         .arg(need.height())
                         .arg(label->width())
                         .arg(label->height())
                   : QString();
    }
    // Whatever is neither a label nor a button with text counts as fitting; edit boxes and lists
    // scroll their contents.
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || button->text().isEmpty()) {
        return {};
    }
    // The room the style leaves the text inside the button as it is now.
    QStyleOptionButton option;
    // Copies the button's present rectangle, state and font metrics, which the style needs to work
    // out the room at this size.
    option.initFrom(button);
    option.text = button->text();
    // Check boxes and radio buttons give part of their width to the indicator, so each asks for
    // its own contents element; otherwise that width would count as room for text.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        element = QStyle::SE_RadioButtonContents;
    }
    const QRect room = button->style()->subElementRect(element, &option, button);
    // The mnemonic flag leaves the "&" out of the measure: "&Next" is measured as "Next".
    const QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    return need.width() > room.width() || need.height() > room.height()
               ? QStringLiteral("text needs %1x%2, has %3x%4")
                     .arg(need.width())
                     .arg(need.height())
                     .arg(room.width())
                     .arg(room.height())
               : QString();
}

// A check box standing on a group box's top edge is the box's title.
bool TitleOfGroup(const QWidget* a, const QWidget* b) {
    // The order of arguments matters: a is the check box, b the group, so the caller tries both
    // ways. Both rectangles must be in the same parent's coordinates. With the group's top at 40,
    // a check box from 32 to 48 is its title; one from 44 to 60 is not.
    const auto* group = qobject_cast<const QGroupBox*>(b);
    return group && qobject_cast<const QCheckBox*>(a) &&
           a->geometry().top() <= group->geometry().top() &&
           a->geometry().bottom() >= group->geometry().top();
}

// The faults of one window: each a line.
QStringList LayoutFaults(QWidget* window) {
    QStringList faults;
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Visibility is asked relative to the window, so controls on hidden pages are passed over.
        // Nested windows have a place of their own on the screen and are not part of this layout.
        if (!w->isVisibleTo(window) || w->isWindow()) {
            continue;
        }
        // A control may sit several parents deep, so its origin is mapped to the window before it
        // is compared with the window's rectangle.
        const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        // The parts of composite controls are the control's business.
        const bool control = !w->objectName().isEmpty() || ControlId(w) >= 0;
        if (!control) {
            continue;
        }
        if (!inside.contains(at)) {
            faults << Name(w) + QStringLiteral(" outside the window");
        }
        if (const QString clipped = TextClipped(w); !clipped.isEmpty()) {
            faults << Name(w) + QStringLiteral(": ") + clipped;
        }
    }
    // Siblings of one form: overlapping only where one holds the other.
    for (QWidget* form : window->findChildren<QWidget*>()) {
        QList<QWidget*> controls;
        for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Children of a control or of an item view are its own parts and may overlap.
            // Elsewhere only children with an object name or a control id are compared.
            if (w->isVisibleTo(window) && !w->isWindow() && ControlId(form) < 0 &&
                !qobject_cast<QAbstractItemView*>(form) &&
                (!w->objectName().isEmpty() || ControlId(w) >= 0)) {
                controls << w;
            }
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            // Starting after i takes each pair once, so an overlap is reported once and no control
            // is compared with itself.
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const QRect a = controls[i]->geometry(), b = controls[j]->geometry();
                // Controls that merely touch do not intersect: one 100 wide at x 0 and the next at
                // x 100 pass, but at x 90 they share 10 pixels and are a fault.
                if (!a.intersects(b) || a.contains(b) || b.contains(a) ||
                    TitleOfGroup(controls[i], controls[j]) || TitleOfGroup(controls[j], controls[i])) {
                    continue;
                }
                faults << Name(controls[i]) + QStringLiteral(" overlaps ") + Name(controls[j]);
            }
        }
    }
    return faults;
}

}  // namespace

// Shares one lab among all tests, while each test row opens its own harness through m_walk.Begin()
// and cleanup() drops it. The order of the members counts: m_walk is built from m_h, and the
// harness is destroyed before the lab.
class CLayoutWalkLabTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvtest::CPageLab> m_lab;
    std::unique_ptr<zvtest::CPageHarness> m_h;
    CPageWalk m_walk{m_h};
    // The font before any test changes it: the base for FontFor() and what cleanup() puts back.
    QFont m_desktop;
    int m_sim = -1;
    // Set once the demo's devices have replaced those of m_sim; from then on the m_sim simulation
    // is stopped.
    bool m_demo = false;

    // These names are row labels, parts of picture names and the keys FontFor() compares with; a
    // name it does not know gives the desktop font.
    static QStringList FontNames() {
        return {QStringLiteral("desktop"), QStringLiteral("12 pt"), QStringLiteral("condensed")};
    }
    QFont FontFor(const QString& name) const {
        // Each variant changes one property of the desktop font: "12 pt" keeps the family,
        // "condensed" keeps the size.
        QFont font = m_desktop;
        if (name == QLatin1String("12 pt")) {
            font.setPointSize(12);
        } else if (name == QLatin1String("condensed")) {
            font.setFamily(QStringLiteral("DejaVu Sans Condensed"));
        }
        return font;
    }
    // Handles pending events first so that the layout has settled. A failed check returns from
    // this function only: the test counts as failed, but its caller goes on with the next step.
    void Check(QWidget* window, const QString& what) {
        QApplication::processEvents();
        const QStringList faults = LayoutFaults(window);
        // "12 pt-discovery" becomes "layout-12-pt-discovery.png"; the "@2x" keeps the run on a
        // dense screen from overwriting the pictures of the plain one.
        const QString file = QStringLiteral(ZV_SCREENSHOT_DIR "/layout-%1%2.png")
                                 .arg(what)
                                 .arg(window->devicePixelRatioF() > 1 ? "@2x" : "")
                                 .replace(QLatin1Char(' '), QLatin1Char('-'))
                                 .replace(QLatin1Char(','), QString());
        // Grabbed before the verdict, so that a faulty layout is pictured too.
        window->grab().save(file);
        QVERIFY2(faults.isEmpty(), qPrintable(what + QStringLiteral(":\n  ") +
                                              faults.join(QStringLiteral("\n  "))));
    }
    void AddRows(const QStringList& items) {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("item");
        // Makes one row for each font and item, named like "12 pt: discovery"; four items give
        // twelve rows.
        for (const QString& font : FontNames()) {
            for (const QString& item : items) {
                QTest::newRow(qPrintable(font + QStringLiteral(": ") + item)) << font << item;
            }
        }
    }

private slots:
    void initTestCase() {
        // Each run starts from the least size.
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zuvo"),
                  QStringLiteral("zvcfgwiz"))
            .clear();
        // Must come before the first FontFor(), which starts from this font.
        m_desktop = QApplication::font();
        // Qt silently substitutes a family it cannot find. QFontInfo tells the one really used;
        // without this check the condensed rows could pass in some other font.
        QVERIFY2(QFontInfo(FontFor(QStringLiteral("condensed"))).family() ==
                     QLatin1String("DejaVu Sans Condensed"),
                 "the condensed font (fonts-dejavu-extra) is not installed");
        m_lab = std::make_unique<zvtest::CPageLab>();
        QVERIFY2(m_lab->Ok(), m_lab->LastError().c_str());
        m_sim = m_lab->Sim(CPageWalk::Devices());
        QVERIFY2(m_sim >= 0, m_lab->LastError().c_str());
    }
    // Runs after each row, failed ones too. The harness goes first, so its windows are not laid
    // out again when the font changes back.
    void cleanup() {
        m_h.reset();
        QApplication::setFont(m_desktop);
    }

    void everyPage_data() {
        QStringList pages;
        for (const auto& [name, open] : CPageWalk::Pages()) {
            pages << name;
        }
        AddRows(pages);
    }
    // At the least size and larger: the lists take what the window gains.
    void everyPage() {
        QFETCH(QString, font);
        QFETCH(QString, item);
        // The font is set before Begin(), so the windows are built with it rather than changed
        // afterwards.
        QApplication::setFont(FontFor(font));
        QVERIFY(m_walk.Begin());
        CWizardPage* page = CPageWalk::Pages().at(item)(m_walk);
        QVERIFY(page && m_h->Active() == page);
        CWizardSheet& sheet = m_h->m_sheet;
        // The least size is where text is most likely to be cut. A size kept from an earlier run
        // would fail here, which is why initTestCase() clears the settings.
        QCOMPARE(sheet.size(), sheet.minimumSize());
        Check(&sheet, font + QLatin1Char('-') + item);

        // Only lists standing directly on the page are noted, with their sizes before the window
        // grows.
        std::map<QWidget*, QSize> lists;
        for (QWidget* w : page->Widget()->findChildren<QAbstractScrollArea*>(
                 Qt::FindDirectChildrenOnly)) {
            if (w->isVisible()) {
                lists[w] = w->size();
            }
        }
        const QSize more(160, 120);
        const QSize pageBefore = page->Widget()->size();
        sheet.resize(sheet.size() + more);
        // The page must receive the whole gain: from 500x300 it has to reach 660x420. The resize
        // arrives through events, hence the waiting compare.
        QTRY_COMPARE(page->Widget()->size(), pageBefore + more);
        Check(&sheet, font + QLatin1Char('-') + item + QStringLiteral("-larger"));
        for (const auto& [list, before] : lists) {
            // A list must grow in both directions but need not take the full 160x120, since other
            // controls may share it.
            QVERIFY2(list->width() > before.width() && list->height() > before.height(),
                     qPrintable(Name(list) + QStringLiteral(" does not grow")));
        }
    }

    void everyDialog_data() {
        QStringList dialogs;
        for (int id : CPageWalk::DialogIds()) {
            // The ids become text to fit the shared "item" column; everyDialog() turns them back
            // into numbers.
            dialogs << QString::number(id);
        }
        AddRows(dialogs);
    }
    void everyDialog() {
        QFETCH(QString, font);
        QFETCH(QString, item);
        QApplication::setFont(FontFor(font));
        QVERIFY(m_walk.Begin());
        CDeviceData* device = m_h->AddDevice(std::make_unique<CDeviceData>(1));
        // The dialog is local to the test, so it is gone before cleanup() drops the harness that
        // was given its device.
        std::unique_ptr<QDialog> dialog = CPageWalk::MakeDialog(item.toInt(), device);
        QVERIFY(CPageWalk::Activate(dialog.get()));
        Check(dialog.get(), font + QStringLiteral("-dialog") + item);
    }

    // The size the user gave the window is the one it opens with next.
    void sizeIsKept() {
        QVERIFY(m_walk.Begin());
        const QSize least = m_h->m_sheet.size();
        m_h->m_sheet.resize(least + QSize(100, 80));
        m_h->m_sheet.done(QDialog::Rejected);
        QVERIFY(m_walk.Begin());
        QCOMPARE(m_h->m_sheet.size(), least + QSize(100, 80));
        // Puts the least size back as the kept one; otherwise later tests would open with the
        // larger window.
        m_h->m_sheet.resize(least);
        m_h->m_sheet.done(QDialog::Rejected);
    }

    // The demo's eleven devices: every column shows its texts whole without
    // a horizontal scroll bar, and all rows fit once the window is larger.
    void demoDeviceList_data() {
        QTest::addColumn<QString>("font");
        for (const QString& font : FontNames()) {
            QTest::newRow(qPrintable(font)) << font;
        }
    }
    void demoDeviceList() {
        QFETCH(QString, font);
        if (!m_demo) {
            // The first devices must leave before the demo's come, or the list would not end at
            // the expected count. Only the first row does this; later fonts reuse the running
            // demo.
            m_lab->Lab().StopSim(m_sim);
            QFile demo(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(
                QStringLiteral("../lab/demo-devices.json")));
            QVERIFY(demo.open(QIODevice::ReadOnly));
            QVERIFY2(m_lab->Lab().StartSim("lan", demo.readAll().toStdString()) >= 0,
                     m_lab->LastError().c_str());
            m_demo = true;
        }
        QApplication::setFont(FontFor(font));
        QVERIFY(m_walk.Begin());
        CWizardPage* page = CPageWalk::Pages().at(QStringLiteral("discovery"))(m_walk);
        QVERIFY(page);
        auto* list = m_h->ControlAs<CDeviceListCtrl>(CPageWalk::IDC_DEVICE_LIST);
        // The search ends with all eleven and the "not listed" row.
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 12, 10000);
        // The refresh button comes back when the search is over; measuring waits for that, as rows
        // and widths may change until then.
        QTRY_VERIFY_WITH_TIMEOUT(m_h->Control(CPageWalk::IDC_REFRESH)->isEnabled(), 10000);
        QApplication::processEvents();
        Check(&m_h->m_sheet, font + QStringLiteral("-demo-devices"));
        QVERIFY2(!list->horizontalScrollBar()->isVisible(), "horizontal scroll bar");
        for (int column = 0; column < list->columnCount(); ++column) {
            // A column needs the widest of its header and cells: with a header of 60 and cells of
            // 85 and 92 it needs 92. Rows spanning all columns are left out, because their text is
            // not confined to the first one.
            int need = list->header()->sectionSizeHint(column);
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                if (!list->topLevelItem(row)->isFirstColumnSpanned()) {
                    need = std::max(need, list->sizeHintForIndex(list->model()->index(row, column))
                                              .width());
                }
            }
            QVERIFY2(list->columnWidth(column) >= need,
                     qPrintable(QStringLiteral("column %1 is %2 wide, needs %3")
                                    .arg(column)
                                    .arg(list->columnWidth(column))
                                    .arg(need)));
        }
        const QRect last = list->visualItemRect(list->topLevelItem(11));
        // Grows the window by what the last row lacks plus 4 pixels to spare: a bottom at 259 in a
        // viewport 200 high adds 63. A row that already fits adds 0, so the window never shrinks.
        m_h->m_sheet.resize(m_h->m_sheet.size() +
                            QSize(0, std::max(0, last.bottom() - list->viewport()->height() + 4)));
        QTRY_VERIFY(!list->verticalScrollBar()->isVisible());
        // The row's rectangle is asked for again, since the one taken before the resize may no
        // longer hold.
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->topLevelItem(11))));
        Check(&m_h->m_sheet, font + QStringLiteral("-demo-devices-larger"));
    }
};

// If the lab cannot be entered, main() returns before the test object exists: with 1 on a CI run,
// elsewhere with the exit code for a skipped test.
ZV_LAB_QTEST_MAIN(CLayoutWalkLabTest)
#include "LayoutWalkLabTest.moc"
