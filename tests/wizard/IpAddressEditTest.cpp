/*
 * Tests a four-part IP address field by typing, pasting and moving the focus as a user would, and
 * by calling its interface directly. Before each test function and row, init() puts the field
 * between two plain edits and focuses its first part, so tests can watch the focus enter, cross
 * and leave the field. Keys are sent to whatever has the focus, so the result of one key decides
 * where the next one lands. Most checks compare two things: the four part values, with -1 for a
 * blank part, and the index of the focused part. The last test saves pictures to look at.
 */
#include "wizard/IpAddressEdit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using Parts = QList<int>;

class CIpAddressEditTest : public QObject {
    Q_OBJECT

private:
    // A window with an edit before and after the field, so focus can come and go.
    struct Window {
        QWidget window;
        QLineEdit* before = nullptr;
        CIpAddressEdit* field = nullptr;
        QLineEdit* after = nullptr;
    };
    std::unique_ptr<Window> m_w;

    Parts PartsOf() const {
        Parts parts;
        for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
            parts << m_w->field->Part(i);
        }
        return parts;
    }
    int FocusedPart() const {
        for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
            // The focus sits on the inner edit of a part and not on the field, so each part is
            // compared. The result is -1 when the focus is outside the field.
            if (QApplication::focusWidget() == m_w->field->PartEdit(i)) {
                return i;
            }
        }
        return -1;
    }
    // Keys go to whatever has the focus, as they do for a person typing.
    static void Type(const QString& text) { QTest::keyClicks(nullptr, text); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    }

private slots:
    void init() {
        m_w = std::make_unique<Window>();
        auto* layout = new QVBoxLayout(&m_w->window);
        m_w->before = new QLineEdit(&m_w->window);
        m_w->field = new CIpAddressEdit(&m_w->window);
        m_w->after = new QLineEdit(&m_w->window);
        layout->addWidget(m_w->before);
        layout->addWidget(m_w->field);
        layout->addWidget(m_w->after);
        m_w->window.show();
        QApplication::setActiveWindow(&m_w->window);
        QVERIFY(QTest::qWaitForWindowActive(&m_w->window));
        m_w->field->setFocus();
        // Focusing the field as a whole has to land in its first part; the typing tests count on
        // starting there.
        QCOMPARE(FocusedPart(), 0);
    }
    void cleanup() { m_w.reset(); }

    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<int>("focusedPart");
        QTest::addColumn<int>("filled");
        // The third digit of 192 and of 168 already moves the focus on, so the dot after it
        // arrives in an empty part and is ignored. After the single digit 1 it is the dot that
        // moves on. Both habits of typing give the same address.
        QTest::newRow("dotted") << "192.168.1.20" << Parts{192, 168, 1, 20} << 3 << 4;
        QTest::newRow("third digit advances") << "19216812" << Parts{192, 168, 12, -1} << 2 << 3;
        QTest::newRow("over 255 clamps") << "300" << Parts{255, -1, -1, -1} << 1 << 1;
        // 256 becomes 255 and moves on, the dot is ignored in the empty third part, and 999
        // becomes 255 and moves on again. The focus ends in the last part with three parts filled.
        QTest::newRow("over 255 later") << "10.256.999" << Parts{10, 255, 255, -1} << 3 << 3;
        QTest::newRow("dot in empty part stays") << "." << Parts{-1, -1, -1, -1} << 0 << 0;
        // The second dot finds an empty part and stays, so the 1 goes into the second part and no
        // part is skipped.
        QTest::newRow("double dot") << "10..1" << Parts{10, 1, -1, -1} << 1 << 2;
        QTest::newRow("partial") << "10.1" << Parts{10, 1, -1, -1} << 1 << 2;
        // The letter, the space and the minus sign are dropped one by one, so the digits around
        // them join to 12.
        QTest::newRow("letters ignored") << "1a -2" << Parts{12, -1, -1, -1} << 0 << 1;
        // There is no part to move to after the fourth, so the last dot is dropped and 4 and 5
        // become 45.
        QTest::newRow("dot in last part stays") << "1.2.3.4.5" << Parts{1, 2, 3, 45} << 3 << 4;
        // A typed 0 counts as filled, unlike a blank part.
        QTest::newRow("four zeros") << "0.0.0.0" << Parts{0, 0, 0, 0} << 3 << 4;
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(Parts, parts);
        QFETCH(int, focusedPart);
        QFETCH(int, filled);
        Type(keys);
        QCOMPARE(PartsOf(), parts);
        QCOMPARE(FocusedPart(), focusedPart);
        QCOMPARE(m_w->field->FilledPartCount(), filled);
        // Blank means no part filled and complete means all four; a partly filled field is
        // neither.
        QCOMPARE(m_w->field->IsBlank(), filled == 0);
        QCOMPARE(m_w->field->IsComplete(), filled == 4);
    }

    void backspaceMovesBackFromAnEmptyPart() {
        Type("10.1");
        Key(Qt::Key_Backspace);  // deletes the 1
        QCOMPARE(PartsOf(), (Parts{10, -1, -1, -1}));
        QCOMPARE(FocusedPart(), 1);
        Key(Qt::Key_Backspace);  // empty: back to the end of the first part
        QCOMPARE(FocusedPart(), 0);
        // The cursor stands behind "10", so the next Backspace deletes the 0 and leaves 1.
        QCOMPARE(m_w->field->PartEdit(0)->cursorPosition(), 2);
        Key(Qt::Key_Backspace);
        QCOMPARE(PartsOf(), (Parts{1, -1, -1, -1}));
        Key(Qt::Key_Backspace);
        Key(Qt::Key_Backspace);  // nothing before the first part
        QVERIFY(m_w->field->IsBlank());
        QCOMPARE(FocusedPart(), 0);
    }

    void arrowsHomeAndEndCrossParts() {
        m_w->field->SetAddress(CIpAddress(1, 22, 3, 44));
        m_w->field->setFocus();
        // The cursor is placed by hand so that the steps below don't depend on where focusing the
        // part leaves it.
        m_w->field->PartEdit(0)->setCursorPosition(0);
        Key(Qt::Key_Right);  // inside "1"
        QCOMPARE(FocusedPart(), 0);
        // The first Right moved the cursor from 0 to 1, the end of "1"; only from there does Right
        // cross into the next part.
        Key(Qt::Key_Right);  // at its end
        QCOMPARE(FocusedPart(), 1);
        QCOMPARE(m_w->field->PartEdit(1)->cursorPosition(), 0);
        Key(Qt::Key_Left);
        QCOMPARE(FocusedPart(), 0);
        // Left enters the earlier part at its end, just as Right enters the later one at its
        // start.
        QCOMPARE(m_w->field->PartEdit(0)->cursorPosition(), 1);
        Key(Qt::Key_End);
        QCOMPARE(FocusedPart(), 3);
        // End goes to the end of the last part from anywhere in the field, here behind both digits
        // of 44.
        QCOMPARE(m_w->field->PartEdit(3)->cursorPosition(), 2);
        Key(Qt::Key_Home);
        QCOMPARE(FocusedPart(), 0);
        QCOMPARE(m_w->field->PartEdit(0)->cursorPosition(), 0);
        // A digit typed in front of "22" makes 522: clamped, and no advance mid-part.
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        Type("5");
        QCOMPARE(PartsOf(), (Parts{1, 255, 3, 44}));
        QCOMPARE(FocusedPart(), 1);
    }

    void valuesThroughTheInterface() {
        QSignalSpy changed(m_w->field, &CIpAddressEdit::changed);
        CIpAddressEdit& field = *m_w->field;
        QVERIFY(field.IsBlank());
        // A blank field reads as the same address as four zeros, so a caller has to ask IsBlank()
        // to tell them apart.
        QCOMPARE(field.GetAddress(), CIpAddress());

        field.SetAddress(CIpAddress(172, 16, 5, 9));
        // Four parts change but the signal comes once, so a listener never sees a half-set address
        // here.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(field.GetAddress(), CIpAddress(172, 16, 5, 9));
        QCOMPARE(field.GetAddress().ToString(), std::string("172.16.5.9"));
        QVERIFY(field.IsComplete());
        field.SetAddress(CIpAddress(172, 16, 5, 9));
        QCOMPARE(changed.count(), 1);  // same value: no change

        // Passing -1 blanks the part, the same value Part() returns for a blank one.
        field.SetPart(2, -1);
        QCOMPARE(field.FilledPartCount(), 3);
        QCOMPARE(field.GetAddress(), CIpAddress(172, 16, 0, 9));  // blank reads as 0
        field.SetPart(0, 999);
        QCOMPARE(field.Part(0), 255);
        field.SetPart(4, 1);
        field.SetPart(-1, 1);
        QCOMPARE(field.Part(4), -1);
        // The count is 1 for the address, 1 for blanking the third part and 1 for 999 clamped to
        // 255. The part numbers 4 and -1 don't exist, so those calls are ignored without a signal.
        QCOMPARE(changed.count(), 3);

        field.ClearAddress();
        QVERIFY(field.IsBlank());
        QCOMPARE(PartsOf(), (Parts{-1, -1, -1, -1}));
        // Clearing sends one signal for the whole field, and clearing it again sends none.
        QCOMPARE(changed.count(), 4);
        field.ClearAddress();
        QCOMPARE(changed.count(), 4);

        // A zero address is still four filled parts, not blank.
        field.SetAddress(CIpAddress());
        QVERIFY(field.IsComplete());
    }

    void changedOnTyping() {
        QSignalSpy changed(m_w->field, &CIpAddressEdit::changed);
        Type("1");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_w->field->Part(0), 1);
        // The x is refused and the dot only moves the focus to the second part, so no value
        // changes.
        Type("x.");  // neither changes anything
        QCOMPARE(changed.count(), 1);
        Type("9");
        Key(Qt::Key_Backspace);
        // Typing the 9 and deleting it count as one change each, on top of the first.
        QCOMPARE(changed.count(), 3);
    }

    void paste_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<Parts>("parts");
        QTest::newRow("address") << "10.0.0.5" << Parts{10, 0, 0, 5};
        QTest::newRow("with blanks") << "  10.0.0.5\n" << Parts{10, 0, 0, 5};
        // Leading zeros are read as decimal, so 010 is 10 and not the octal 8.
        QTest::newRow("leading zeros") << "010.000.000.005" << Parts{10, 0, 0, 5};
        // paste() types "1." first, so the second part has the focus when the text arrives. Plain
        // digits go into that part; a full address replaces all four, the 1 included. Where a row
        // below expects only the 1, the paste was refused.
        QTest::newRow("digits into the part") << "42" << Parts{1, 42, -1, -1};
        // A pasted part over 255 refuses the whole text, whereas a typed one is clamped.
        QTest::newRow("part too big") << "10.0.0.256" << Parts{1, -1, -1, -1};
        QTest::newRow("three parts") << "10.0.5" << Parts{1, -1, -1, -1};
        QTest::newRow("text") << "host.example" << Parts{1, -1, -1, -1};
        QTest::newRow("signed") << "+1.2.3.4" << Parts{1, -1, -1, -1};
    }
    void paste() {
        QFETCH(QString, clipboard);
        QFETCH(Parts, parts);
        Type("1.");
        QApplication::clipboard()->setText(clipboard);
        // Reading the text back makes a clipboard that didn't take it fail here, and not look like
        // a failed paste.
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(PartsOf(), parts);
    }

    void pasteFromTheContextMenu() {
        QApplication::clipboard()->setText("10.0.0.5");
        QLineEdit* part = m_w->field->PartEdit(1);
        QContextMenuEvent event(QContextMenuEvent::Mouse, part->rect().center(),
                                part->mapToGlobal(part->rect().center()));
        // The event is delivered at once, so the menu has to be open when this returns; a menu
        // that ran its own loop would block the test here.
        QApplication::sendEvent(part, &event);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        // This is the object name QLineEdit gives its standard Paste action, so the lookup doesn't
        // depend on the translated menu text.
        auto* paste = popup->findChild<QAction*>("edit-paste");
        QVERIFY(paste);
        paste->trigger();
        // A failed comparison leaves the function at once, so the popup is closed first and can't
        // take the input of later tests.
        popup->close();
        QCOMPARE(PartsOf(), (Parts{10, 0, 0, 5}));
    }

    // Text that arrives without key presses (input methods, middle click) is cleaned too.
    void insertedTextIsCleaned() {
        m_w->field->PartEdit(0)->insert("2x7");
        QCOMPARE(PartsOf(), (Parts{27, -1, -1, -1}));
        // The 9 goes in behind 27 and makes 279, which is clamped to 255 just as typed digits are.
        m_w->field->PartEdit(0)->insert("9");
        QCOMPARE(PartsOf(), (Parts{255, -1, -1, -1}));
    }

    void readOnlyKeepsItsValue() {
        m_w->field->SetAddress(CIpAddress(10, 1, 2, 3));
        m_w->field->SetReadOnly(true);
        m_w->field->setFocus();
        Type("9");
        // This is a valid address that would replace all four parts, so only the read-only state
        // can keep it out.
        QApplication::clipboard()->setText("1.1.1.1");
        Key(Qt::Key_V, Qt::ControlModifier);
        Key(Qt::Key_Backspace);
        QCOMPARE(m_w->field->GetAddress(), CIpAddress(10, 1, 2, 3));
        m_w->field->SetAddress(CIpAddress(10, 9, 9, 9));  // the program still may
        QCOMPARE(m_w->field->GetAddress(), CIpAddress(10, 9, 9, 9));
    }

    void oneTabStop() {
        m_w->before->setFocus();
        Key(Qt::Key_Tab);
        QCOMPARE(FocusedPart(), 0);
        // Tab skips the other three parts; those are reached with dots, arrows, Home and End or
        // the mouse.
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_w->after);
        Key(Qt::Key_Backtab);
        // Coming back from behind, the focus lands in the first part too, not in the nearest one.
        QCOMPARE(FocusedPart(), 0);
        Key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), m_w->before);

        // From a later part, too, Tab and Shift+Tab leave the whole field.
        m_w->field->setFocus();
        Type("1.2.");
        QCOMPARE(FocusedPart(), 2);
        Key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), m_w->before);
        m_w->field->PartEdit(2)->setFocus();
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_w->after);
    }

    void focusEnteredOnlyFromOutside() {
        m_w->before->setFocus();
        // The spy is attached while the focus is outside, so the entry made by init() isn't
        // counted.
        QSignalSpy entered(m_w->field, &CIpAddressEdit::focusEntered);
        Key(Qt::Key_Tab);
        QCOMPARE(entered.count(), 1);
        Type("1.2.3");  // moving between parts stays inside
        Key(Qt::Key_Home);
        QCOMPARE(entered.count(), 1);
        Key(Qt::Key_Tab);
        // Leaving the field sends nothing; only coming in from outside does.
        QCOMPARE(entered.count(), 1);
        QTest::mouseClick(m_w->field->PartEdit(2), Qt::LeftButton);
        QCOMPARE(FocusedPart(), 2);
        // A click straight into the third part is an entry from outside as well, and the focus
        // stays in the part that was clicked.
        QCOMPARE(entered.count(), 2);
        Key(Qt::Key_Backtab);
        Key(Qt::Key_Tab);
        QCOMPARE(entered.count(), 3);
    }

    void accessibleNames() {
        QCOMPARE(m_w->field->accessibleName(), QString("IP address"));
        // Part numbers count from 0 in the code but from 1 in the spoken names.
        QCOMPARE(m_w->field->PartEdit(0)->accessibleName(), QString("IP address, part 1 of 4"));
        QCOMPARE(m_w->field->PartEdit(3)->accessibleName(), QString("IP address, part 4 of 4"));
    }

    // Pictures to look at: the field beside a plain edit, light and dark, 1x and 2x.
    void screenshot() {
        // QStringLiteral works at compile time, so the build has to define this macro as a quoted
        // string.
        const QString dir = QStringLiteral(ZV_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QWidget form;
        auto* layout = new QFormLayout(&form);
        auto* plain = new QLineEdit(QStringLiteral("plain line edit"), &form);
        auto* full = new CIpAddressEdit(&form);
        full->SetAddress(CIpAddress(192, 168, 100, 254));
        auto* partial = new CIpAddressEdit(&form);
        partial->SetPart(0, 10);
        partial->SetPart(1, 1);
        auto* blank = new CIpAddressEdit(&form);
        auto* disabled = new CIpAddressEdit(&form);
        disabled->SetAddress(CIpAddress(255, 255, 0, 0));
        disabled->setEnabled(false);
        layout->addRow(QStringLiteral("Host Name:"), plain);
        layout->addRow(QStringLiteral("IP Address:"), full);
        layout->addRow(QStringLiteral("Subnet Mask:"), partial);
        layout->addRow(QStringLiteral("Default Gateway:"), blank);
        layout->addRow(QStringLiteral("DNS Server:"), disabled);
        form.show();
        // The form's layout has to have run before the heights below are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        partial->PartEdit(1)->setFocus();

        // Same height as a plain edit, so rows line up.
        QCOMPARE(full->height(), plain->height());

        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
        // Setting a role without a group sets it for all groups, so the disabled colours have to
        // come after the general ones or they would be overwritten.
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x70));
        dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
        dark.setColor(QPalette::Disabled, QPalette::Base, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));

        // The form's own palette is copied here, before the loop replaces it, so the light
        // pictures keep the original colours.
        const std::pair<const char*, QPalette> palettes[] = {{"light", form.palette()},
                                                             {"dark", dark}};
        for (const auto& [name, palette] : palettes) {
            form.setPalette(palette);
            const QString base = dir + QStringLiteral("/IpAddressEdit-") + QLatin1String(name);
            QVERIFY(form.grab().save(base + QStringLiteral(".png")));
            QPixmap hidpi(form.size() * 2);
            // The pixmap has twice the pixels each way but, with this ratio, the same logical
            // size: a form of 300 by 200 fills 600 by 400 pixels. Without it the form would be
            // drawn at normal size in the top left quarter.
            hidpi.setDevicePixelRatio(2);
            // A new pixmap has undefined content, so it is cleared before the form is drawn on it.
            hidpi.fill(Qt::transparent);
            form.render(&hidpi);
            QVERIFY(hidpi.save(base + QStringLiteral("@2x.png")));
        }
    }
};

QTEST_MAIN(CIpAddressEditTest)
#include "IpAddressEditTest.moc"
