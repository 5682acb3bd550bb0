/*
 * Drives a line edit that refuses typed characters outside an allowed set and shows a grey cue
 * while it is empty. Open() puts a digits-only edit beside a plain one and waits until the window
 * is active, because the cue depends on where the focus is. Type() then sends keys to the focused
 * widget, and the tests compare the text, the refused characters and the cue state. Tests that
 * need neither keys nor focus use a CFilterEdit without a window.
 */
#include "wizard/FilterEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Counts refusals where the real edit would beep.
class CCountingFilterEdit : public CFilterEdit {
public:
    using CFilterEdit::CFilterEdit;
    // Refused characters in the order typed, so one comparison checks which they were and how
    // many.
    QString m_refused;

protected:
    // The base version is still called, so the edit behaves as it does outside the test.
    void OnRefusedChar(QChar ch) override {
        m_refused += ch;
        CFilterEdit::OnRefusedChar(ch);
    }
};

class CFilterEditTest : public QObject {
    Q_OBJECT

private:
    // A digits-only edit with another edit to take the focus away.
    struct Window {
        QWidget window;
        // Both edits are children of window and are deleted with it.
        CCountingFilterEdit* edit = nullptr;
        QLineEdit* other = nullptr;
    };
    std::unique_ptr<Window> m_w;

    void Open(const QString& cue, bool restore) {
        m_w = std::make_unique<Window>();
        auto* layout = new QVBoxLayout(&m_w->window);
        m_w->other = new QLineEdit(&m_w->window);
        m_w->edit = new CCountingFilterEdit(cue, restore, &m_w->window);
        m_w->edit->AddCharRange('0', '9');
        layout->addWidget(m_w->other);
        layout->addWidget(m_w->edit);
        m_w->window.show();
        // A widget gets keyboard focus only in an active window, so activation is requested and
        // awaited before the focus is set.
        QApplication::setActiveWindow(&m_w->window);
        QVERIFY(QTest::qWaitForWindowActive(&m_w->window));
        // The edit under test starts without the focus, the state in which a cue is shown. Tests
        // that type move the focus there first.
        m_w->other->setFocus();
    }
    // Keys go to whatever has the focus; characters beyond ASCII as well.
    static void Type(const QString& text) {
        for (QChar ch : text) {
            // For ASCII letters and digits the Qt key code equals the upper-case character code,
            // so 'a' is sent as Key_A (0x41). The text argument carries the character as given,
            // which keeps its case.
            const auto key = Qt::Key(ch.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, QString(ch),
                                Qt::NoModifier);
        }
    }

    // The darkest pixel of the edit's inside, as a grey level.
    static int DarkestGrey(QWidget* widget) {
        QImage image = widget->grab().toImage();
        int darkest = 255;
        // Three pixels on each side are skipped to keep the frame out of the result. A widget six
        // pixels high or less has no inside left and gives 255.
        for (int y = 3; y < image.height() - 3; ++y) {
            for (int x = 3; x < image.width() - 3; ++x) {
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
        }
        return darkest;
    }

private slots:
    void cleanup() { m_w.reset(); }

    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused");
        QTest::newRow("digits") << "0129"
                                << "0129"
                                << "";
        // The 2 after the refused letter still arrives: a refusal drops one character and does not
        // block the next.
        QTest::newRow("letter refused") << "1a2"
                                        << "12"
                                        << "a";
        QTest::newRow("only refused") << "x"
                                      << ""
                                      << "x";
        QTest::newRow("punctuation and space") << "1. -2"
                                               << "12"
                                               << ". -";
        // U+0663 is a digit in Unicode, and QChar::isDigit would accept it. The allowed range goes
        // by character code from '0' to '9', so it is refused.
        QTest::newRow("other digits refused")
            << QString::fromUtf8("1\u0663") << "1" << QString::fromUtf8("\u0663");
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, refused);
        Open(QString(), false);
        m_w->edit->setFocus();
        Type(keys);
        QCOMPARE(m_w->edit->text(), text);
        QCOMPARE(m_w->edit->m_refused, refused);
        // Text built from accepted keys alone must also pass the check that is made on the whole
        // text.
        QVERIFY(m_w->edit->IsTextValid());
    }

    void editingKeysAreNotFiltered() {
        Open(QString(), false);
        m_w->edit->setFocus();
        Type("123");
        // Backspace turns 123 into 12, Home moves to the front and Delete takes the 1, which
        // leaves 2. Return changes nothing, and none of these keys may be reported as refused.
        QTest::keyClick(m_w->edit, Qt::Key_Backspace);
        QTest::keyClick(m_w->edit, Qt::Key_Home);
        QTest::keyClick(m_w->edit, Qt::Key_Delete);
        QTest::keyClick(m_w->edit, Qt::Key_Return);
        QCOMPARE(m_w->edit->text(), QStringLiteral("2"));
        QVERIFY(m_w->edit->m_refused.isEmpty());
    }

    void pasteIsAllowedAndCheckedLater() {
        Open(QString(), false);
        m_w->edit->setFocus();
        Type("1");
        // The caret stands behind the typed 1, so the paste gives 12b3. The b gets in without a
        // refusal and is found only by IsTextValid().
        QApplication::clipboard()->setText(QStringLiteral("2b3"));
        QTest::keyClick(m_w->edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_w->edit->text(), QStringLiteral("12b3"));
        QVERIFY(m_w->edit->m_refused.isEmpty());
        QVERIFY(!m_w->edit->IsTextValid());
    }

    void textValidity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("digits and dot") << "10.0.0.1" << true;
        QTest::newRow("letter") << "10.0.0.a" << false;
        QTest::newRow("space") << "10 0" << false;
        // The hyphen is an allowed character in its own right here, added with AddChar; the text
        // is not read as a range.
        QTest::newRow("range ends") << "0-9" << true;
    }
    void textValidity() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        CFilterEdit edit;
        edit.AddCharRange('0', '9');
        edit.AddChar('.');
        edit.AddChar('-');
        // SetText does not filter: the a in 10.0.0.a has to be kept for IsTextValid() to report
        // it.
        edit.SetText(text);
        QCOMPARE(edit.IsTextValid(), valid);
        // With no character allowed, empty text is the one valid text.
        CFilterEdit nothingAllowed;
        nothingAllowed.SetText(text);
        QCOMPARE(nothingAllowed.IsTextValid(), text.isEmpty());
    }

    void cueShowsWhileEmptyAndUnfocused() {
        const QString cue = QStringLiteral("Port number");
        Open(cue, true);
        CFilterEdit* edit = m_w->edit;
        QVERIFY(edit->IsShowingCue());
        QVERIFY(edit->text().isEmpty());  // the cue is never the value
        QCOMPARE(edit->placeholderText(), cue);
        // Measured while the cue is on display, as the grey level that typed text has to undercut
        // further down.
        const int cueDarkest = DarkestGrey(edit);

        edit->setFocus();  // as a click into it does
        // Focus alone removes the cue, before anything is typed.
        QVERIFY(!edit->IsShowingCue());
        QVERIFY(edit->placeholderText().isEmpty());

        m_w->other->setFocus();  // leaves empty: the cue comes back
        QVERIFY(edit->IsShowingCue());

        edit->setFocus();
        Type("8080");
        m_w->other->setFocus();
        QVERIFY(!edit->IsShowingCue());
        QVERIFY(edit->placeholderText().isEmpty());
        // Typed text is drawn darker than the grey cue.
        QVERIFY2(DarkestGrey(edit) < cueDarkest,
                 qPrintable(QStringLiteral("%1 vs %2").arg(DarkestGrey(edit)).arg(cueDarkest)));

        edit->SetText(QString());  // not focused, restoring: the cue again
        QVERIFY(edit->IsShowingCue());
    }

    void cueNotRestoredWithoutTheFlag() {
        Open(QStringLiteral("Port number"), false);
        CFilterEdit* edit = m_w->edit;
        // The flag governs only the return of the cue: it still shows at first, and the first
        // focus uses it up.
        QVERIFY(edit->IsShowingCue());
        edit->setFocus();
        m_w->other->setFocus();
        QVERIFY(!edit->IsShowingCue());
        QVERIFY(edit->placeholderText().isEmpty());
        edit->SetText(QString());
        QVERIFY(!edit->IsShowingCue());
        // Once the flag is on, setting empty text again brings the cue back.
        edit->SetRestoreCue(true);
        edit->SetText(QString());
        QVERIFY(edit->IsShowingCue());
    }

    void cueWordsTypedAreText() {
        Open(QStringLiteral("Port"), true);
        // By character code 'A' to 'z' takes in both cases of the letters, and also the six
        // punctuation marks that lie between 'Z' and 'a'.
        m_w->edit->AddCharRange('A', 'z');
        m_w->edit->setFocus();
        Type("port");
        m_w->other->setFocus();
        // The typed word differs from the cue only in case, yet it has to count as a value and
        // survive the next focus.
        QVERIFY(!m_w->edit->IsShowingCue());
        m_w->edit->setFocus();  // focusing again keeps what was typed
        QCOMPARE(m_w->edit->text(), QStringLiteral("port"));
    }

    void setCueTextReplacesTheText() {
        CFilterEdit edit;
        edit.SetText(QStringLiteral("42"));
        QVERIFY(!edit.IsShowingCue());
        // Setting a cue discards the 42. This edit is never shown and so has no focus, which is
        // enough for the cue state to hold.
        edit.SetCueText(QStringLiteral("Number"));
        QVERIFY(edit.text().isEmpty());
        QVERIFY(edit.IsShowingCue());
        QCOMPARE(edit.CueText(), QStringLiteral("Number"));
    }

    void emptyCueMeansEmptyText() {
        CFilterEdit edit;
        // Without a cue text IsShowingCue() simply means that the edit is empty, though there is
        // nothing to draw.
        QVERIFY(edit.IsShowingCue());
        edit.AddChar('1');
        edit.SetText(QStringLiteral("1"));
        QVERIFY(!edit.IsShowingCue());
        edit.SetText(QString());
        QVERIFY(edit.IsShowingCue());
        QVERIFY(edit.placeholderText().isEmpty());
    }
};

QTEST_MAIN(CFilterEditTest)
#include "FilterEditTest.moc"
