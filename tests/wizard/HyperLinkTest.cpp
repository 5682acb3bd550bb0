/*
 * Checks a clickable link widget inside a real, active window: parsing of colour text, colours
 * from settings and palette, hover, clicks, keyboard activation and the focus frame. Before each
 * test function and each data row, init() builds a window with a line edit and a link, and
 * cleanup() destroys it. The appearance tests grab the widget's picture and examine its pixels, so
 * they prove what is painted and not just what the getters return. The colour settings sit in one
 * shared instance that outlives a test, so init() writes them before it creates the link.
 */
#include "wizard/HyperLink.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "util/Settings.h"

using Rgb = QList<int>;

class CHyperLinkTest : public QObject {
    Q_OBJECT

private:
    struct Window {
        // The window is a plain member and the parent of the two widgets below, so destroying it
        // deletes them; the pointers only borrow.
        QWidget window;
        QLineEdit* other = nullptr;
        CHyperLink* link = nullptr;
    };
    std::unique_ptr<Window> m_w;

    static Rgb RgbOf(const QColor& c) { return Rgb{c.red(), c.green(), c.blue()}; }

    // Counts pixels of exactly this colour in the link's picture.
    static int PixelsOf(QWidget* widget, const QColor& color) {
        // Antialiased text blends its edges with the background, so an exact match finds only
        // fully covered pixels. That is why callers test for zero or for more than zero, not for a
        // certain number.
        QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += QColor(image.pixel(x, y)).rgb() == color.rgb();
            }
        }
        return count;
    }

    // The lightest pixel of the widget's picture.
    static int Lightest(QWidget* widget) {
        QImage image = widget->grab().toImage();
        int lightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // This is HSL lightness, half the sum of the largest and smallest channel: pure
                // blue or pure red gives about 127, white 255.
                lightest = std::max(lightest, QColor(image.pixel(x, y)).lightness());
            }
        }
        return lightest;
    }

private slots:
    void init() {
        // colorsComeFromTheSettings leaves "x,y,z" and "0,0" behind; without these two writes the
        // tests after it would start from its values.
        CSettings::Instance().Set(CHyperLink::COLOR_LINK_KEY, "");
        CSettings::Instance().Set(CHyperLink::COLOR_HOVER_KEY, "");
        m_w = std::make_unique<Window>();
        auto* layout = new QVBoxLayout(&m_w->window);
        m_w->other = new QLineEdit(&m_w->window);
        m_w->link = new CHyperLink(QStringLiteral("click here"), &m_w->window);
        // linkClicked reports this property, so the click and key tests expect 1043 as the
        // signal's argument.
        m_w->link->setProperty("controlId", 1043);
        m_w->link->SetNotifyParent(true);
        layout->addWidget(m_w->other);
        layout->addWidget(m_w->link);
        m_w->window.show();
        QApplication::setActiveWindow(&m_w->window);
        // Keys sent without a target go to the focus widget, and there is none until the window is
        // active. If this fails, the test function is skipped.
        QVERIFY(QTest::qWaitForWindowActive(&m_w->window));
        // The focus starts on the edit, so the link has to ignore keys at first and a single Tab
        // reaches it.
        m_w->other->setFocus();
    }
    void cleanup() { m_w.reset(); }

    void parseColor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rgb>("rgb");  // empty: the fallback
        QTest::newRow("blue") << "0,0,255" << Rgb{0, 0, 255};
        QTest::newRow("dark blue") << "0,0,128" << Rgb{0, 0, 128};
        QTest::newRow("spaces") << " 12, 34 ,56 " << Rgb{12, 34, 56};
        QTest::newRow("one comma") << "0,0" << Rgb{};
        QTest::newRow("three commas") << "0,0,255,1" << Rgb{};
        QTest::newRow("not numbers") << "x,y,z" << Rgb{};
        QTest::newRow("empty") << "" << Rgb{};
        QTest::newRow("leading comma") << ",0,0" << Rgb{};
        QTest::newRow("adjacent commas") << "0,,0" << Rgb{};
        QTest::newRow("missing blue") << "0,0," << Rgb{};
        // One channel outside 0 to 255 rejects the whole text; it is not clamped to 0,255,0.
        QTest::newRow("over 255") << "0,256,0" << Rgb{};
        QTest::newRow("negative") << "0,-1,0" << Rgb{};
        // The last number is 80 zeros and a 1, which is worth just 1. The fallback is expected all
        // the same, so length alone is enough for a refusal.
        QTest::newRow("too long") << QString("0,0,") + QString(80, '0') + "1" << Rgb{};
    }
    void parseColor() {
        QFETCH(QString, text);
        QFETCH(Rgb, rgb);
        // No row expects 1, 2, 3 as a parsed result, so a fallback can't pass for a successful
        // parse.
        const QColor fallback(1, 2, 3);
        const Rgb expected = rgb.isEmpty() ? RgbOf(fallback) : rgb;
        QCOMPARE(RgbOf(CHyperLink::ParseColor(text.toStdString(), fallback)), expected);
    }

    void colorsComeFromTheSettings() {
        CSettings::Instance().Set(CHyperLink::COLOR_LINK_KEY, "0,0,128");
        // With one comma this is no colour, so the hover colour below has to be the default red.
        CSettings::Instance().Set(CHyperLink::COLOR_HOVER_KEY, "0,0");
        CHyperLink link(QStringLiteral("x"));
        QCOMPARE(RgbOf(link.LinkColor()), (Rgb{0, 0, 128}));
        QCOMPARE(RgbOf(link.HoverColor()), (Rgb{255, 0, 0}));  // the default
        CSettings::Instance().Set(CHyperLink::COLOR_LINK_KEY, "x,y,z");
        // A second link is built after the setting changes, so the test assumes nothing about
        // links that already exist.
        CHyperLink fallback(QStringLiteral("x"));
        QCOMPARE(RgbOf(fallback.LinkColor()), (Rgb{0, 0, 255}));
    }

    void hoverRecoloursAndUnderlines() {
        CHyperLink* link = m_w->link;
        QVERIFY(!link->IsHover());
        // Blue present and red absent here, then the reverse under the pointer, shows that the
        // text is repainted and not just the flag changed.
        QVERIFY(PixelsOf(link, QColor(0, 0, 255)) > 0);
        QCOMPARE(PixelsOf(link, QColor(255, 0, 0)), 0);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseMove(link, link->rect().center());
        // The move reaches the link through the event loop, so the state is polled until a timeout
        // instead of being read once.
        QTRY_VERIFY(link->IsHover());
        QVERIFY(link->font().underline());
        QVERIFY(PixelsOf(link, QColor(255, 0, 0)) > 0);
        QCOMPARE(PixelsOf(link, QColor(0, 0, 255)), 0);

        QTest::mouseMove(m_w->other, m_w->other->rect().center());
        QTRY_VERIFY(!link->IsHover());
        QVERIFY(!link->font().underline());
    }

    void clickNotifiesWithTheControlId() {
        QSignalSpy spy(m_w->link, &CHyperLink::linkClicked);
        QTest::mouseMove(m_w->link, m_w->link->rect().center());
        QTest::mouseClick(m_w->link, Qt::LeftButton, {}, m_w->link->rect().center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1043);
        QVERIFY(!m_w->link->IsHover());  // a click clears the hover

        m_w->link->SetNotifyParent(false);
        QTest::mouseClick(m_w->link, Qt::LeftButton, {}, m_w->link->rect().center());
        // The spy keeps the first signal, so a count still at 1 means the second click sent
        // nothing.
        QCOMPARE(spy.count(), 1);
    }

    void keysActivateOnlyWithTheFocus_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }
    void keysActivateOnlyWithTheFocus() {
        QFETCH(int, key);
        QSignalSpy spy(m_w->link, &CHyperLink::linkClicked);
        // The edit has the focus and receives this key; a link that caught keys for the whole
        // window would raise the count.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key));  // focus elsewhere
        QCOMPARE(spy.count(), 0);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_w->link);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1043);
        // The link still has the focus, so this shows that other keys don't activate it.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A);
        QCOMPARE(spy.count(), 1);
    }

    void spacePressAloneDoesNotActivate() {
        QSignalSpy spy(m_w->link, &CHyperLink::linkClicked);
        m_w->link->setFocus();
        QTest::keyPress(m_w->link, Qt::Key_Space);
        QCOMPARE(spy.count(), 0);
        // Space fires on release, as on a push button, so code that sends only the press sees no
        // signal.
        QTest::keyRelease(m_w->link, Qt::Key_Space);
        QCOMPARE(spy.count(), 1);
    }

    // The style shows focus frames once the keyboard moves the focus.
    void focusDrawsAFrame() {
        CHyperLink* link = m_w->link;
        const QImage without = link->grab().toImage();
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QVERIFY(link->hasFocus());
        const QImage with = link->grab().toImage();
        QVERIFY(with != without);
        // The edit and the link are the only tab stops, so this Tab wraps round to the edit.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QVERIFY(!link->hasFocus());
        QCOMPARE(link->grab().toImage(), without);
    }

    // Without colours in the settings the link takes the palette's link
    // colour (a dark desktop gets a light link) and a hover red it can read;
    // colours the settings name stay whatever the palette.
    void followsThePaletteUnlessTheSettingsNameColours() {
        QPalette dark = m_w->window.palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) {
            dark.setColor(role, QColor(0x35, 0x35, 0x35));
        }
        dark.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xFF));
        m_w->window.setPalette(dark);
        CHyperLink* link = m_w->link;
        QCOMPARE(RgbOf(link->LinkColor()), (Rgb{0x6C, 0xB4, 0xFF}));
        // The link colour has lightness (108 + 255) / 2 = 181, above 0xA0 (160), while the face is
        // only 53. Only the text can pass this limit.
        QVERIFY(Lightest(link) > 0xA0);  // light text on the dark face
        QCOMPARE(PixelsOf(link, QColor(0, 0, 255)), 0);
        QTest::mouseMove(link, link->rect().center());
        QTRY_VERIFY(link->IsHover());
        const QColor hover = link->HoverColor();
        // Pure red has lightness 127 and would fail. With red at 255, the smallest channel has to
        // exceed about 65 to get above 160.
        QVERIFY2(hover.red() == 255 && hover.lightness() > 0xA0, qPrintable(hover.name()));

        CSettings::Instance().Set(CHyperLink::COLOR_LINK_KEY, "0,0,128");
        auto* named = new CHyperLink(QStringLiteral("named"), &m_w->window);
        // A child added to a window already on screen stays hidden until it is shown.
        named->show();
        QCOMPARE(RgbOf(named->LinkColor()), (Rgb{0, 0, 128}));
        // The dark blue has lightness 64 and the dark face 53, both under 0x60 (96), so light text
        // from the palette would be noticed.
        QVERIFY(Lightest(named) < 0x60);
    }
};

QTEST_MAIN(CHyperLinkTest)
#include "HyperLinkTest.moc"
