/*
 * Tests the browser control that shows a scenario's description page with its diagram and its
 * "More..." link. init() lays out a parent with a placeholder frame and lets the control take its
 * place, so each test starts with a fresh one. The tests load a page by name, then inspect either
 * the text document, for formats and resources, or a grabbed image, for what really got painted.
 * Mouse events go to the viewport, at points worked out from the text position. The density test
 * also starts this program again as a second process.
 */
#include "wizard/HtmlDescriptionCtrl.h"

#include "wizard/ScenarioLists.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/UiServices.h"
#include "wizard/WizardPage.h"
#include "wizard/WizardSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <memory>

namespace {

// The title rows' background under a black on white palette; the palette test expects another one
// in the dark.
const QColor kTitleRow(0xE0, 0xE0, 0xE0);

// The most frequent colour of the picture other than its white background.
QRgb MainColor(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The top byte is forced to opaque, so pixels from images with and without alpha
            // compare as equal colours.
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            if (c != 0xFFFFFFFFu) {
                ++counts[c];
            }
        }
    }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // Among equally frequent colours the first one met in hash order stays. A picture that is
        // white throughout gives 0.
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

bool Contains(const QImage& image, QRgb color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u)) {
                return true;
            }
        }
    }
    return false;
}

// Whether the picture lies somewhere in the area, pixel for pixel.
bool ShowsExactly(const QImage& shown, const QImage& picture, const QRect& area) {
    // Converting both to one 32-bit format allows the scan lines to be compared as QRgb arrays,
    // whatever format the pictures came in.
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = picture.convertToFormat(QImage::Format_RGB32);
    // QRect::bottom() is the last row inside the area, hence the + 1, and right() works the same
    // way. A 360 pixel wide picture in a 364 pixel wide area is tried at 5 columns. The area has
    // to lie within the shown image, because the row pointers are not checked against its width.
    for (int top = area.top(); top + b.height() <= area.bottom() + 1; ++top) {
        for (int left = area.left(); left + b.width() <= area.right() + 1; ++left) {
            bool same = true;
            for (int y = 0; y < b.height() && same; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(a.constScanLine(top + y)) + left;
                const QRgb* want = reinterpret_cast<const QRgb*>(b.constScanLine(y));
                // Compares one whole row; the loop condition gives up on this position at the
                // first row that differs.
                same = std::equal(want, want + b.width(), row);
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

class CHtmlDescriptionCtrlTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_parent;
    // A child of m_parent, so it is gone as soon as cleanup() resets the parent.
    CHtmlDescriptionCtrl* m_html = nullptr;

    // Gives a point inside the text in viewport coordinates, for mouse events. The middle is used
    // because a point at the edge could miss the link: for the seven characters of "More..." from
    // position s it is (s + s + 7) / 2 = s + 3. The page has to be loaded first.
    QPoint AnchorPoint(const QString& text) const {
        const QTextCursor found = m_html->document()->find(text);
        QTextCursor middle(m_html->document());
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        return m_html->cursorRect(middle).center();
    }

private slots:
    void init() {
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(500, 340);
        auto* placeholder = new QFrame(m_parent.get());
        // The placeholder is found by this property, so it has to be set before
        // CreateFromPlaceholderIn is called with the same number.
        placeholder->setProperty("controlId", 1112);
        placeholder->setGeometry(10, 10, 445, 290);
        m_html = CHtmlDescriptionCtrl::CreateFromPlaceholderIn(m_parent.get(), 1112);
        m_parent->show();
    }
    void cleanup() { m_parent.reset(); }

    void takesThePlaceholdersPlace() {
        QVERIFY(m_html);
        QCOMPARE(m_html->geometry(), QRect(10, 10, 445, 290));
        QCOMPARE(m_html->property("controlId").toInt(), 1112);
        // A QTextBrowser is itself a QFrame, so a count of 1 means that the placeholder frame is
        // gone.
        QCOMPARE(m_parent->findChildren<QFrame*>().size(), 1);  // only the browser itself
        QVERIFY(!CHtmlDescriptionCtrl::CreateFromPlaceholderIn(m_parent.get(), 4242));
    }

    void everyScenarioPageShowsItsPictureAndStyle_data() {
        QTest::addColumn<QString>("name");
        const std::pair<const SCENARIO_ENTRY*, std::size_t> lists[] = {
            {SCENARIO_LIST_MAIN, SCENARIO_LIST_MAIN_COUNT},
            {SCENARIO_LIST_MODEM, SCENARIO_LIST_MODEM_COUNT},
            {SCENARIO_LIST_INCOMING, SCENARIO_LIST_INCOMING_COUNT},
            {SCENARIO_LIST_OUTGOING, SCENARIO_LIST_OUTGOING_COUNT}};
        // A page can be named by several entries; the set gives it one row, tested once.
        QSet<QString> seen;
        for (const auto& [list, count] : lists) {
            for (std::size_t i = 0; i < count; ++i) {
                const QString name = QString::fromLatin1(list[i].pszHtml);
                if (!seen.contains(name)) {
                    seen.insert(name);
                    QTest::newRow(list[i].pszHtml) << name;
                }
            }
        }
        // A fixed number of different pages, so a page added to or dropped from the lists has to
        // be matched here.
        QCOMPARE(seen.size(), 21);
    }
    void everyScenarioPageShowsItsPictureAndStyle() {
        QFETCH(QString, name);
        QVERIFY(m_html->NavigateResource(name));
        const QImage shown = m_html->grab().toImage();
        // The style sheet's title rows and the page's own diagram.
        QVERIFY(Contains(shown, kTitleRow.rgb()));
        // The diagram shares the page's base name: comvia.htm goes with comvia.gif. QString(name)
        // makes a copy, as replace() changes the string it is called on.
        QImage picture(QStringLiteral(":/scenarios/") + QString(name).replace(".htm", ".gif"));
        QVERIFY(!picture.isNull());
        // The diagram's main colour stands for the diagram as a whole. The exact pixels are
        // compared in the density test.
        QVERIFY(Contains(shown, MainColor(picture)));
        QVERIFY(!m_html->document()->find(QStringLiteral("More...")).isNull());
    }

    // On a screen of two device pixels per pixel the page's picture is its
    // "@2x" file, drawn pixel for pixel into the same 360x120 place. Run on
    // a plain screen, it checks the 1x picture and runs itself again at
    // QT_SCALE_FACTOR=2.
    void picturesFollowThePixelDensity() {
        const qreal ratio = m_html->devicePixelRatioF();
        // At a fractional ratio such as 1.5 neither file maps pixel for pixel, so there would be
        // nothing to compare.
        if (ratio != 1.0 && ratio != 2.0) {
            QSKIP("pictures are compared at 1 and 2 device pixels per pixel");
        }
        QVERIFY(m_html->NavigateResource(QStringLiteral("comvia.htm")));
        const QImage shown = m_html->grab().toImage();
        // A grab is measured in device pixels: the 445 wide control gives 890 at ratio 2.
        QCOMPARE(shown.width(), qRound(m_html->width() * ratio));

        // The picture in the document, as the page names it.
        QTextDocument* doc = m_html->document();
        // -1 means not found yet. It also ends the outer loop, since the break below leaves only
        // the loop over the fragments.
        int position = -1;
        QTextImageFormat format;
        for (QTextBlock block = doc->begin(); block.isValid() && position < 0; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isImageFormat()) {
                    position = it.fragment().position();
                    format = it.fragment().charFormat().toImageFormat();
                    break;
                }
            }
        }
        QVERIFY(position >= 0);
        // The document keeps the name written in the page at either density; the denser file is
        // chosen when the picture is loaded as a resource.
        QCOMPARE(format.name(), QStringLiteral("comvia.gif"));
        const QSizeF laidOut = doc->documentLayout()
                                   ->handlerForObject(QTextFormat::ImageObject)
                                   ->intrinsicSize(doc, position, format);
        // Layout sizes are in logical pixels and must not grow with the density, or the text
        // around the picture would move.
        QCOMPARE(laidOut, QSizeF(360, 120));

        const QString file = ratio > 1.0 ? QStringLiteral(":/scenarios/comvia@2x.gif")
                                         : QStringLiteral(":/scenarios/comvia.gif");
        const QImage expected(file);
        // At ratio 2 the file itself measures 720x240.
        QCOMPARE(expected.size(), QSize(360, 120) * ratio);
        const QImage loaded =
            doc->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        QCOMPARE(loaded.size(), expected.size());
        // The ratio stored in the image is what makes 720x240 pixels take up 360x120 on the page.
        QCOMPARE(loaded.devicePixelRatio(), ratio);

        // Where the layout put it, a few pixels either way for the centring.
        QTextCursor before(doc);
        before.setPosition(position);
        const QRect line = m_html->cursorRect(before);
        // The cursor rectangle is in logical pixels and the grab in device pixels, so each value
        // is multiplied. Two logical pixels are added on each side: at ratio 2 the area is (360 +
        // 4) * 2 = 728 wide for a picture of 720. The intersection keeps the search inside the
        // grab.
        const QRect area = QRect(qRound((line.left() - 2) * ratio), qRound((line.top() - 2) * ratio),
                                 qRound((360 + 4) * ratio), qRound((line.height() + 4) * ratio))
                               .intersected(shown.rect());
        QVERIFY2(ShowsExactly(shown, expected, area), qPrintable(file));
        if (ratio > 1.0) {
            // Not the small one enlarged.
            const QImage enlarged = QImage(QStringLiteral(":/scenarios/comvia.gif"))
                                        .scaled(expected.size(), Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
            // Shows that the comparison can tell the two files apart, so the match above cannot
            // come from scaling.
            QVERIFY(!ShowsExactly(shown, enlarged, area));
        }

        // A picture without a "@2x" file beside it still shows, at its size.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The picture is copied alone under a new name, so there is no denser file beside it to
        // find.
        QVERIFY(QFile::copy(QStringLiteral(":/scenarios/modem.gif"), dir.filePath("only.gif")));
        QFile page(dir.filePath("page.htm"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body><img src=\"only.gif\"></body></html>");
        // Closing writes the buffered text out before the control reads the file.
        page.close();
        m_html->Navigate(QUrl::fromLocalFile(page.fileName()));
        const QImage only =
            m_html->document()->resource(QTextDocument::ImageResource, QUrl("only.gif")).value<QImage>();
        QCOMPARE(only.size(), QSize(360, 120));
        // The ratio stays 1 even on a dense screen, so the picture keeps its 360x120 place.
        QCOMPARE(only.devicePixelRatio(), 1.0);

        // The second process has the variable set, so it does not start a third one.
        if (ratio == 1.0 && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
            QProcess dense;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
            dense.setProcessEnvironment(env);
            dense.setProcessChannelMode(QProcess::MergedChannels);
            // Passing the name of the running test function makes the second process run that test
            // alone.
            dense.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(QTest::currentTestFunction())});
            QVERIFY(dense.waitForFinished(60000));
            const QByteArray out = dense.readAll();
            QVERIFY2(dense.exitStatus() == QProcess::NormalExit && dense.exitCode() == 0,
                     out.constData());
            // The exit code is also 0 when the test was skipped, so the PASS line is needed to
            // prove that the comparison took place at ratio 2.
            QVERIFY2(out.contains("PASS   : CHtmlDescriptionCtrlTest::picturesFollowThePixelDensity()"),
                     out.constData());
        }
    }

    void namesAreLookedUpInTheirOwnCase() {
        // comvia.htm does exist, so the spelling in capitals is the only reason for this to fail.
        QVERIFY(!m_html->NavigateResource(QStringLiteral("COMVIA.HTM")));
        QVERIFY(!m_html->NavigateResource(QString()));
    }

    void moreOpensTheHelpOfTheScenarioShown() {
        CRecordingUiServices ui;
        // argv takes pointers to writable characters, which a string literal is not, so the name
        // is an array. It has to last as long as the app.
        char name[] = "zvcfgwiz";
        char* argv[] = {name, nullptr};
        CSetupWizardApp app(1, argv);
        CWizardSheet sheet(10, nullptr, 0, QStringLiteral("bitmap106"));
        sheet.Start();
        app.m_pMainWnd = &sheet;
        sheet.GetActivePage()->SetScenario(18);  // serial bridge on display

        QVERIFY(m_html->NavigateResource(QStringLiteral("serialbridge.htm")));
        const QUrl before = m_html->source();
        QSignalSpy links(m_html, &CHtmlDescriptionCtrl::appLink);
        QTest::mouseClick(m_html->viewport(), Qt::LeftButton, {}, AnchorPoint("More..."));
        // One click gives one signal. It carries the page's short name, and the help topic asked
        // for is 508 while scenario 18 is set on the active page.
        QCOMPARE(links.size(), 1);
        QCOMPARE(links[0][0].toString(), QStringLiteral("serialbridge"));
        QCOMPARE(ui.m_helpTopics, std::vector<int>{508});
        QCOMPARE(m_html->source(), before);  // not navigated
        // Locals are destroyed in reverse order, the sheet before the app, so the pointer is
        // cleared before it would be left dangling.
        app.m_pMainWnd = nullptr;
    }

    void linkTurnsRedUnderThePointer() {
        QVERIFY(m_html->NavigateResource(QStringLiteral("comvia.htm")));
        const QPoint link = AnchorPoint("More...");
        QTest::mouseMove(m_html->viewport(), link);
        QTextCursor cursor = m_html->document()->find(QStringLiteral("More..."));
        QTextCursor inside(m_html->document());
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // start. At the start itself it would report the text in front of the link.
        inside.setPosition(cursor.selectionStart() + 1);
        QCOMPARE(inside.charFormat().foreground().color(), QColor(0xE0, 0x00, 0x00));
        QVERIFY(inside.charFormat().fontUnderline());
        // A point near the corner lies off the link, so the colour has to go back to the normal
        // one.
        QTest::mouseMove(m_html->viewport(), QPoint(2, 2));
        inside.setPosition(cursor.selectionStart() + 1);
        QCOMPARE(inside.charFormat().foreground().color(), QColor(0x00, 0x00, 0xE0));
    }

    // The page is drawn black on white for a black on white palette; any
    // other palette gives its text, page and link colours, title rows a band
    // off the page, and the page follows a palette that changes while shown.
    void pagesFollowThePalette() {
        QVERIFY(m_html->NavigateResource(QStringLiteral("comvia.htm")));
        // Searches for the text anew on each call, so no position is kept across a palette change.
        auto colorAt = [this](const QString& text) {
            QTextCursor found = m_html->document()->find(text);
            QTextCursor inside(m_html->document());
            inside.setPosition(found.selectionStart() + 1);
            return inside.charFormat().foreground().color();
        };
        auto titleBand = [this] {
            QTextCursor found = m_html->document()->find(QStringLiteral("Description:"));
            QTextTable* table = found.currentTable();
            // Text outside a table gives an invalid colour, which matches none of the expected
            // ones.
            return table ? table->cellAt(found).format().background().color() : QColor();
        };
        QCOMPARE(colorAt(QStringLiteral("More...")), QColor(0x00, 0x00, 0xE0));
        QCOMPARE(titleBand(), kTitleRow);

        QPalette dark = m_html->palette();
        dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
        dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xFF));
        // The palette is set on the parent, so the control has to react to a change that it
        // inherits while it is already showing a page.
        m_parent->setPalette(dark);
        QCOMPARE(colorAt(QStringLiteral("More...")), QColor(0x6C, 0xB4, 0xFF));
        QCOMPARE(colorAt(QStringLiteral("Select this scenario")), QColor(0xE6, 0xE6, 0xE6));
        const QColor band = titleBand();
        // The band must be dark and still differ from the page colour, or the title rows would
        // vanish into the page.
        QVERIFY2(band.lightness() < 0x60 && band != QColor(0x23, 0x23, 0x23),
                 qPrintable(band.name()));
        const QImage shown = m_html->grab().toImage();
        // The format could hold the right colour without being painted, so the band and the page
        // colour are looked for in the grab as well.
        QVERIFY(Contains(shown, band.rgb()));
        QVERIFY(Contains(shown, QColor(0x23, 0x23, 0x23).rgb()));

        // The link under the pointer stays readable on the dark page.
        QTest::mouseMove(m_html->viewport(), AnchorPoint("More..."));
        const QColor hover = colorAt(QStringLiteral("More..."));
        // The hover red of the light page, E00000, has a lightness of 224 / 2 = 112, below 0x80 =
        // 128, so it would fail here: the dark page needs a lighter red.
        QVERIFY2(hover.red() > 0xC0 && hover.lightness() > 0x80, qPrintable(hover.name()));
        QTest::mouseMove(m_html->viewport(), QPoint(2, 2));
        // Leaving the link brings back the palette's link colour, not the blue of the light page.
        QCOMPARE(colorAt(QStringLiteral("More...")), QColor(0x6C, 0xB4, 0xFF));
    }
};

QTEST_MAIN(CHtmlDescriptionCtrlTest)
#include "HtmlDescriptionCtrlTest.moc"
