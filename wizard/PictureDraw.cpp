#include "wizard/PictureDraw.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cstdint>
#include <cstring>

namespace {

// "ZVPX", width, height, then the rows; in the byte order of the machine
// that built the program, which is the one that reads them.
constexpr char kPixelsMagic[4] = {'Z', 'V', 'P', 'X'};
constexpr qsizetype kPixelsHeader = 12;
constexpr QImage::Format kPixelsFormat = QImage::Format_ARGB32_Premultiplied;

// The picture's size when pixels are such pixels, else an empty size.
QSize PixelsSize(const char* pixels, qsizetype length) {
    if (length < kPixelsHeader || std::memcmp(pixels, kPixelsMagic, sizeof kPixelsMagic) != 0) {
        return {};
    }
    uint32_t size[2];
    std::memcpy(size, pixels + sizeof kPixelsMagic, sizeof size);
    if (size[0] == 0 || size[1] == 0 || size[0] > 4096 || size[1] > 4096 ||
        length != kPixelsHeader + qsizetype{size[0]} * 4 * size[1]) {
        return {};
    }
    return {static_cast<int>(size[0]), static_cast<int>(size[1])};
}

// The icon engine of Qt's SVG module is a plugin, found by searching the
// plugin folders at the first icon; the renderer is at hand already.
class CPictureIconEngine : public QIconEngine {
public:
    explicit CPictureIconEngine(const QString& path) : m_path(path) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer renderer(m_path);
        renderer.render(painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new CPictureIconEngine(m_path); }
    QString key() const override { return QStringLiteral("zvpicture"); }

private:
    QString m_path;
};

}  // namespace

// Drawn by the SVG renderer itself, as the image reader would only after
// looking over every image format plugin there is.
QImage DrawPicture(const QString& path, qreal pixelRatio) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return {};
    }
    const QSize size = renderer.defaultSize();
    QImage image(pixelRatio != 1.0 ? size * pixelRatio : size, kPixelsFormat);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

QByteArray PictureToPixels(const QImage& drawn) {
    const QImage image = drawn.convertToFormat(kPixelsFormat);
    const uint32_t size[2] = {static_cast<uint32_t>(image.width()),
                              static_cast<uint32_t>(image.height())};
    QByteArray pixels(kPixelsMagic, sizeof kPixelsMagic);
    pixels.append(reinterpret_cast<const char*>(size), sizeof size);
    const qsizetype row = qsizetype{image.width()} * 4;
    for (int y = 0; y < image.height(); ++y) {
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
    }
    return pixels;
}

QImage PictureFromPixels(const QByteArray& pixels) {
    const QSize size = PixelsSize(pixels.constData(), pixels.size());
    QImage image(size, kPixelsFormat);
    if (size.isEmpty() || image.isNull()) {
        return {};
    }
    const qsizetype row = qsizetype{size.width()} * 4;
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(image.scanLine(y), pixels.constData() + kPixelsHeader + row * y,
                    static_cast<size_t>(row));
    }
    return image;
}

QImage PictureOverPixels(const uchar* pixels, qsizetype length) {
    const auto* bytes = reinterpret_cast<const char*>(pixels);
    const QSize size = PixelsSize(bytes, length);
    const uchar* rows = pixels + kPixelsHeader;
    // Rows of 32-bit pixels must lie on a 4-byte boundary to be used in place.
    if (size.isEmpty() || reinterpret_cast<quintptr>(rows) % 4 != 0) {
        return PictureFromPixels(QByteArray::fromRawData(bytes, length));
    }
    return QImage(rows, size.width(), size.height(), qsizetype{size.width()} * 4, kPixelsFormat);
}

QIcon PictureIcon(const QString& path) {
    return QIcon(new CPictureIconEngine(path));
}
