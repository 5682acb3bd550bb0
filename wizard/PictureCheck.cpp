/*
 * Decodes every SVG and GIF lying directly in two resource folders and gathers the failures as
 * lines of text, which CheckPictures prints and turns into an exit code.
 */
#include "wizard/PictureCheck.h"

#include <QDirIterator>
#include <QImageReader>
#include <QTextStream>

QStringList PicturesThatFail() {
    QStringList failed;
    int count = 0;
    // The page pictures, and those of the scenario descriptions.
    for (const QString& dir : {QStringLiteral(":/pictures"), QStringLiteral(":/scenarios")}) {
        QDirIterator it(dir, {QStringLiteral("*.svg"), QStringLiteral("*.gif")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            ++count;
            QImageReader reader(path);
            // read() really decodes the picture, so a damaged one is caught too; of an animated
            // GIF only the first frame is tried.
            if (reader.read().isNull()) {
                failed << path + QStringLiteral(": ") + reader.errorString();
            }
        }
    }
    // With nothing to iterate over, the loop would report success. The count spans both folders,
    // so this fires only when neither holds a picture.
    if (count == 0) {
        failed << QStringLiteral(":/pictures: no pictures in the program");
    }
    return failed;
}

int CheckPictures(QTextStream& err) {
    const QStringList failed = PicturesThatFail();
    for (const QString& line : failed) {
        err << "zvcfgwiz: picture does not load: " << line << '\n';
    }
    err.flush();
    return failed.isEmpty() ? 0 : 1;
}
