// Draws each SVG picture given at a pixel ratio of 1 and writes its pixels
// to OUT-DIR/<name>.pixels: the program takes those instead of drawing the
// picture at every start on the most common screens.
// Usage: zvpicture-pixels OUT-DIR PICTURE.svg...
#include "wizard/PictureDraw.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT-DIR PICTURE.svg...\n", argv[0]);
        return 2;
    }
    // The pictures hold shapes only, no text: they are drawn without an
    // application object, so without a display or platform plugin.
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QString svg = QString::fromLocal8Bit(argv[i]);
        const QImage image = DrawPicture(svg, 1.0);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot draw %s\n", argv[0], argv[i]);
            return 1;
        }
        QSaveFile out(outDir + QLatin1Char('/') + QFileInfo(svg).completeBaseName() +
                      QStringLiteral(".pixels"));
        if (!out.open(QIODevice::WriteOnly) || out.write(PictureToPixels(image)) < 0 ||
            !out.commit()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
