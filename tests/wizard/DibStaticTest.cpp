/*
 * Checks how pictures are held, loaded and painted by comparing single pixels of known colours.
 * Most painting tests call Open, which puts a CDibStatic on a green page kept in m_p, and then
 * Render, which draws that page into an image. Render needs an Open earlier in the same test,
 * because cleanup destroys the page after each one. The remaining tests use CDib, the pixel format
 * functions or DrawBitmap directly, without a page.
 */
#include "wizard/DibStatic.h"

#include "wizard/PictureDraw.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// No two of these colours are alike and none is black, the fill of the render targets, so one
// pixel tells whether picture, page or nothing was painted there.
const QColor kMagenta(255, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 160, 0);  // the page behind

// A 4x4 magenta picture with a red pixel at (1, 1) and a blue one at (2, 2).
QImage Picture() {
    // RGB32 carries no alpha, so any transparency seen in the tests comes from the colour picked
    // in CDib and not from the picture itself.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(kMagenta);
    image.setPixelColor(1, 1, kRed);
    image.setPixelColor(2, 2, kBlue);
    return image;
}

}  // namespace

class CDibStaticTest : public QObject {
    Q_OBJECT

private:
    // A green page with the static on it at (10, 10).
    struct Page {
        QWidget page;
        // Owned by page as its Qt parent, which deletes it, so it must not be deleted here as
        // well.
        CDibStatic* pic = nullptr;
    };
    std::unique_ptr<Page> m_p;

    void Open(const CDib& dib, QSize size, bool centre) {
        m_p = std::make_unique<Page>();
        m_p->page.resize(60, 60);
        QPalette pal = m_p->page.palette();
        pal.setColor(QPalette::Window, kGreen);
        m_p->page.setPalette(pal);
        m_p->page.setAutoFillBackground(true);
        m_p->pic = new CDibStatic(&m_p->page);
        m_p->pic->setGeometry(QRect(QPoint(10, 10), size));
        m_p->pic->SetCenterImage(centre);
        m_p->pic->SetDib(dib);
        m_p->page.show();
        // QVERIFY returns from Open alone. When the window never shows, the failure is recorded
        // but the calling test still runs its next lines.
        QVERIFY(QTest::qWaitForWindowExposed(&m_p->page));
    }
    // The image has the size of the page, so pixel (x, y) of the control is found at (10 + x, 10 +
    // y).
    QImage Render() {
        QImage target(m_p->page.size(), QImage::Format_RGB32);
        target.fill(Qt::black);
        m_p->page.render(&target);
        return target;
    }
    static CDib Dib(bool transparent) {
        CDib dib;
        dib.Attach(Picture());
        if (transparent) {
            // Picks the colour of the top left pixel, which is magenta.
            dib.SetTransparentFromPixel(0, 0);
        }
        return dib;
    }

private slots:
    void cleanup() { m_p.reset(); }

    void transparentColourLeavesThePageVisible() {
        Open(Dib(true), QSize(4, 4), false);
        const QImage shot = Render();
        QCOMPARE(shot.pixelColor(10, 10), kGreen);
        // This is pixel (3, 3) of the picture, not the one the colour was picked from: every pixel
        // of that colour lets the page through, wherever it lies.
        QCOMPARE(shot.pixelColor(13, 13), kGreen);
        QCOMPARE(shot.pixelColor(11, 11), kRed);
        QCOMPARE(shot.pixelColor(12, 12), kBlue);
    }

    void withoutTransparencyEveryPixelIsDrawn() {
        Open(Dib(false), QSize(4, 4), false);
        const QImage shot = Render();
        QCOMPARE(shot.pixelColor(10, 10), kMagenta);
        QCOMPARE(shot.pixelColor(11, 11), kRed);
    }

    void transparencyFromAnotherPixel() {
        CDib dib;
        dib.Attach(Picture());
        dib.SetTransparentFromPixel(1, 1);  // the red one
        QCOMPARE(dib.TransparentColor(), kRed);
        Open(dib, QSize(4, 4), false);
        const QImage shot = Render();
        QCOMPARE(shot.pixelColor(11, 11), kGreen);
        QCOMPARE(shot.pixelColor(10, 10), kMagenta);
    }

    void pointOutsideThePictureChangesNothing() {
        CDib dib;
        dib.Attach(Picture());
        // Valid columns are 0 to 3, so 4 is the first one past the right edge and -1 the first
        // before the left. In the empty picture below, even (0, 0) is outside.
        dib.SetTransparentFromPixel(4, 0);
        dib.SetTransparentFromPixel(-1, 0);
        QVERIFY(!dib.IsTransparent());
        CDib empty;
        empty.SetTransparentFromPixel(0, 0);
        QVERIFY(!empty.IsTransparent());
    }

    // Supplies the rows for centredMargins, which runs once for each. Column names and types must
    // match its QFETCH lines.
    void centredMargins_data() {
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QColor>("margin");
        QTest::newRow("opaque: corner colour") << false << kMagenta;
        QTest::newRow("transparent: page shows") << true << kGreen;
    }
    void centredMargins() {
        QFETCH(bool, transparent);
        QFETCH(QColor, margin);
        Open(Dib(transparent), QSize(10, 8), true);  // margins 3 and 2
        const QImage shot = Render();
        // The margins are (10 - 4) / 2 = 3 and (8 - 4) / 2 = 2, so the picture covers x 13 to 16
        // and y 12 to 15 of the page. Its red pixel (1, 1) lands on (14, 13).
        QCOMPARE(shot.pixelColor(10 + 3 + 1, 10 + 2 + 1), kRed);
        QCOMPARE(shot.pixelColor(10 + 3 + 2, 10 + 2 + 2), kBlue);
        QCOMPARE(shot.pixelColor(10, 10), margin);       // corner band
        QCOMPARE(shot.pixelColor(10 + 5, 10), margin);   // top band
        QCOMPARE(shot.pixelColor(10 + 9, 10 + 4), margin);  // right band
        QCOMPARE(shot.pixelColor(10 + 5, 10 + 7), margin);  // bottom band
        // The control spans x 10 to 19, so x 20 is the first column beyond it, where the margin
        // colour must not spill.
        QCOMPARE(shot.pixelColor(10 + 10, 10 + 4), kGreen);  // outside the control
    }

    void partialRepaintKeepsThePicturePlace() {
        Open(Dib(false), QSize(4, 4), false);
        QImage target(4, 4, QImage::Format_RGB32);
        target.fill(Qt::black);
        // Only the lower right quarter of the control is repainted.
        m_p->pic->render(&target, QPoint(2, 2), QRegion(2, 2, 2, 2));
        QCOMPARE(target.pixelColor(2, 2), kBlue);
        QCOMPARE(target.pixelColor(0, 0), QColor(Qt::black));
    }

    void realSizeImageTakesThePictureSize() {
        CDibStatic pic;
        pic.resize(50, 50);
        pic.SetDib(Dib(false));
        QCOMPARE(pic.size(), QSize(50, 50));
        pic.SetRealSizeImage(true);
        // The picture is set again after the flag, and the size is checked only then. The first
        // SetDib, without the flag, left the control at 50 by 50.
        pic.SetDib(Dib(false));
        QCOMPARE(pic.size(), QSize(4, 4));
        QCOMPARE(pic.sizeHint(), QSize(4, 4));
    }

    void loadFromFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("logo.png");
        QVERIFY(Picture().save(path));
        CDib dib;
        QVERIFY(dib.Load(path));
        QCOMPARE(dib.Size(), QSize(4, 4));
        QCOMPARE(dib.Image().pixelColor(1, 1), kRed);

        // A failed load leaves it empty, and an empty picture draws nothing.
        QVERIFY(!dib.Load(dir.filePath("missing.png")));
        QVERIFY(dib.IsEmpty());
        // Pixel (11, 11) is where the red one would show if the picture from the first load were
        // still held.
        Open(dib, QSize(4, 4), true);
        const QImage shot = Render();
        QCOMPARE(shot.pixelColor(11, 11), kGreen);
    }

    // The pictures the build drew at a pixel ratio of 1 are the ones the
    // SVG renderer draws now, pixel for pixel; other ratios are drawn.
    void builtPicturesAreTheDrawnOnes() {
        QDirIterator it(QStringLiteral(":/pictures"), {QStringLiteral("*.svg")}, QDir::Files);
        int seen = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QFileInfo(path).completeBaseName();
            // The built pixels have to exist before the comparison means anything. Were
            // LoadPicture to draw a missing one itself, it would simply match DrawPicture below.
            QVERIFY2(QResource(QStringLiteral(":/pixels/%1.pixels").arg(name)).isValid(),
                     qPrintable(name));
            CDib built;
            QVERIFY(built.LoadPicture(name, 1.0));
            QCOMPARE(built.Image(), DrawPicture(path, 1.0));
            CDib sharp;
            QVERIFY(sharp.LoadPicture(name, 2.0));
            // At a ratio of 2 the image has twice the pixels each way, while Size stays the same,
            // so layouts don't change with the screen.
            QCOMPARE(sharp.Image().size(), built.Image().size() * 2);
            QCOMPARE(sharp.Size(), built.Size());
            ++seen;
        }
        // With no pictures found the loop would check nothing and still pass.
        QVERIFY(seen > 0);
    }

    void pixelsThatAreNotAPictureGiveNone() {
        const QImage drawn = DrawPicture(QStringLiteral(":/pictures/bitmap137.svg"), 1.0);
        const QByteArray pixels = PictureToPixels(drawn);
        // The untouched bytes must give the picture back first, so that the failures below are due
        // to the damage alone.
        QCOMPARE(PictureFromPixels(pixels), drawn);
        // QByteArray shares its data until written to, so changing a byte in this copy leaves
        // pixels intact for the other cases.
        QByteArray otherMagic = pixels;
        otherMagic[0] = 'X';
        QByteArray wider = pixels;
        wider[4] = char(wider[4] + 1);
        for (const QByteArray& bad :
             {QByteArray(), pixels.left(11), pixels.chopped(1), pixels + "x", otherMagic, wider}) {
            QVERIFY(PictureFromPixels(bad).isNull());
        }
    }

    // A picture that fills its control covers it at whatever size the
    // control has now, cut at the right or bottom rather than distorted.
    void fillPictureCoversTheControlAtItsSize() {
        QImage halves(2, 1, QImage::Format_RGB32);
        halves.setPixelColor(0, 0, kRed);
        halves.setPixelColor(1, 0, kBlue);
        CDib dib;
        dib.Attach(halves);
        Open(dib, QSize(8, 4), false);
        m_p->pic->setProperty("fillPicture", true);
        // The control has the picture's 2:1 shape, so each picture pixel becomes a 4 by 4 block:
        // red on the left, blue up to the last pixel at (17, 13).
        QImage shot = Render();
        QCOMPARE(shot.pixelColor(10, 10), kRed);
        QCOMPARE(shot.pixelColor(17, 13), kBlue);

        // Taller than wide: the picture is scaled to the height, its left
        // half fills the control and nothing of the page shows through.
        m_p->pic->resize(4, 8);
        shot = Render();
        QCOMPARE(shot.pixelColor(10, 10), kRed);
        QCOMPARE(shot.pixelColor(13, 17), kRed);
    }

    void drawBitmapStretches() {
        QImage target(8, 8, QImage::Format_RGB32);
        target.fill(Qt::black);
        {
            // The inner block ends the painter before the target is read.
            QPainter painter(&target);
            // Just the red pixel (1, 1) is taken and stretched over all 8 by 8, so both corners
            // must be pure red with no magenta from its neighbours.
            DrawBitmap(painter, Picture(), QRect(0, 0, 8, 8), QRect(1, 1, 1, 1));
        }
        QCOMPARE(target.pixelColor(0, 0), kRed);
        QCOMPARE(target.pixelColor(7, 7), kRed);
    }
};

// Supplies a main that creates the QApplication before the tests run, as widgets can't be made
// without one.
QTEST_MAIN(CDibStaticTest)
#include "DibStaticTest.moc"
