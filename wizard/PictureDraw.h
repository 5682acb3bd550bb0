// Drawing the program's SVG pictures, and the pixels of those drawn at a
// pixel ratio of 1 when the program is built. Kept apart from the widgets:
// the build's picture tool links this alone.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

// The picture at path (an SVG file or resource) drawn at its own size times
// pixelRatio, premultiplied ARGB; a null image when it cannot be drawn.
QImage DrawPicture(const QString& path, qreal pixelRatio);

// A drawn picture's pixels as the build stores them, and back. FromPixels
// gives a null image for data that is not such pixels.
QByteArray PictureToPixels(const QImage& image);
QImage PictureFromPixels(const QByteArray& pixels);
// The same without a copy: the image shows the pixels where they lie, which
// must outlive it (the program's own resources do).
QImage PictureOverPixels(const uchar* pixels, qsizetype length);

// An icon that draws the SVG picture at whatever size is asked of it.
QIcon PictureIcon(const QString& path);
