/*
 * Checks the help pages held in the resources and the window that displays them. Pages are first
 * read as raw HTML, to find a title for each listed topic and to follow the links between files.
 * After that CHelpWindow loads them, and the tests look at the address it settled on and at the
 * colours in the resulting document. One test goes through CUiServices::Get() to see that repeated
 * requests share a window.
 */
#include "wizard/HelpWindow.h"

#include "wizard/UiServices.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

namespace {

// Every topic the wizard can ask for.
const int kTopics[] = {5,    116,  118,  200,  1000, 120, 121, 400, 500, 501, 502, 503, 504,
                       505,  506,  507,  508,  509,  510, 511, 512, 513, 514, 515, 516, 517,
                       518,  519,  520,  122,  1600, 1630, 124, 1620, 128, 148, 152, 153, 155,
                       156,  158,  1610, 178,  183,  700,  800, 184, 185, 188, 189, 1640, 190,
                       1650, 191,  1660, 2000, 2100};

// A file that cannot be opened reads as empty text, so a missing topic page fails the title check
// instead of stopping the run here.
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class CHelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void everyTopicHasAPageWithATitle_data() {
        QTest::addColumn<int>("topic");
        for (int topic : kTopics) {
            // The topic number names the row, so a failure tells which page is at fault.
            QTest::addRow("%d", topic) << topic;
        }
    }
    void everyTopicHasAPageWithATitle() {
        QFETCH(int, topic);
        QVERIFY(CHelpWindow::HasTopic(topic));
        const QString html = Read(QStringLiteral(":/help/%1.html").arg(topic));
        // The pattern allows attributes in the tag and, as \s also matches line breaks, a title
        // that starts on the following line.
        QVERIFY(QRegularExpression(QStringLiteral("<h1[^>]*>\\s*\\S")).match(html).hasMatch());
    }

    void linksOfHelpAndScenarioPagesResolve() {
        // The capture stops at a quote or a #, so 120.html#top gives 120.html, while #top gives an
        // empty target, a jump within the page that is skipped below.
        const QRegularExpression href(QStringLiteral("(?:href|src)=\"([^\"#]*)"));
        for (const QString& folder : {QStringLiteral(":/help"), QStringLiteral(":/scenarios")}) {
            QDirIterator it(folder);
            while (it.hasNext()) {
                const QString page = it.next();
                if (!page.endsWith(QLatin1String(".html")) && !page.endsWith(QLatin1String(".htm"))) {
                    continue;
                }
                auto matches = href.globalMatch(Read(page));
                while (matches.hasNext()) {
                    const QString target = matches.next().captured(1);
                    // Links that start with app: are commands to the program and have no file
                    // behind them.
                    if (target.isEmpty() || target.startsWith(QLatin1String("app:"))) {
                        continue;
                    }
                    // Targets are taken as relative to the page's folder, so a link to a web
                    // address would fail here too.
                    QVERIFY2(QFile::exists(folder + QLatin1Char('/') + target),
                             qPrintable(page + QStringLiteral(" -> ") + target));
                }
            }
        }
    }

    void showsTheTopicOrTheContents() {
        CHelpWindow help;
        help.Show(120);
        QCOMPARE(help.Browser()->source(), CHelpWindow::TopicUrl(120));
        // 4242 is no topic. Showing 120 first makes sure that the contents page is really
        // navigated to and is not just where the window started.
        help.Show(4242);
        QCOMPARE(help.Browser()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
    }

    void theDesktopServicesOpenOneHelpWindow() {
        QWidget owner;
        CUiServices::Get().ShowHelp(&owner, 200);
        // The second request has to reuse the first window. It is searched for among the owner's
        // children, and with the owner it goes away.
        CUiServices::Get().ShowHelp(&owner, 1000);
        const auto windows = owner.findChildren<CHelpWindow*>();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows[0]->isVisible());
        QCOMPARE(windows[0]->Browser()->source(), CHelpWindow::TopicUrl(1000));
    }

    // Under a dark palette no help page forces dark text or a light page: all
    // text, the list bullets with it, is drawn light on the dark page.
    void pagesFollowADarkPalette_data() {
        QTest::addColumn<int>("topic");
        for (int topic : {5, 118, 122, 1600}) {
            QTest::addRow("%d", topic) << topic;
        }
    }
    void pagesFollowADarkPalette() {
        QFETCH(int, topic);
        CHelpWindow help;
        QPalette dark = help.palette();
        dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xFF));
        // The palette is set before the page is loaded, so the document is built under the dark
        // colours.
        help.setPalette(dark);
        help.Show(topic);
        QTextDocument* document = help.Browser()->document();
        const QColor page = document->rootFrame()->frameFormat().background().color();
        QVERIFY2(!page.isValid() || page.lightness() < 0x60, qPrintable(page.name()));
        int lists = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // The comparison adds 1 for each block that belongs to a list, so this counts list
            // items and not lists.
            lists += block.textList() != nullptr;
            // A bullet takes its colour from the character format of its block, not from the text
            // fragments, so it needs a check of its own.
            const QColor bullet = block.charFormat().foreground().color();
            QVERIFY2(block.charFormat().foreground().style() == Qt::NoBrush ||
                         bullet.lightness() > 0x80,
                     qPrintable(block.text() + QLatin1Char(' ') + bullet.name()));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                // NoBrush means that the page sets no colour and the light palette text is used.
                // Only explicit colours are tested, against 0x80, the middle of the 0 to 255
                // range.
                if (format.foreground().style() != Qt::NoBrush) {
                    QVERIFY2(format.foreground().color().lightness() > 0x80,
                             qPrintable(it.fragment().text() + QLatin1Char(' ') +
                                        format.foreground().color().name()));
                }
                if (format.background().style() != Qt::NoBrush) {
                    QVERIFY2(format.background().color().lightness() < 0x80,
                             qPrintable(it.fragment().text()));
                }
            }
        }
        // Without this, a page that lost its lists would pass the bullet check with nothing
        // checked. Topic 1600 is exempt.
        QVERIFY(topic == 1600 || lists > 0);
    }
};

QTEST_MAIN(CHelpWindowTest)
#include "HelpWindowTest.moc"
