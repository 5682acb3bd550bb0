/*
 * Loads pictures into CDib, optionally turns one colour of them transparent, and paints them with
 * a QPainter or inside a CDibStatic. The CDib loaders hand what they got to Attach or, when a
 * picture cannot be had, empty the object with Detach. DrawDib picks the masked or the plain
 * route, and both end in DrawBitmap. CDibStatic paints by itself: SetDib prepares a masked copy,
 * and paintEvent draws from that or from the picture, scaling a cover when the control is to be
 * filled.
 */
#include "wizard/DibStatic.h"

#include "wizard/PictureDraw.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QResource>

#include <mutex>

namespace {

// The colour taken as transparent is compared without its alpha, so a
// picture that already has an alpha channel still matches its own pixel.
QImage MaskTransparent(const QImage& image, QColor transparent) {
    // Format_ARGB32 gives one QRgb per pixel with colours not multiplied by alpha, which the cast
    // and the comparison below need. Writing to this image leaves the caller's pixels alone.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    // With a key colour of 0xFFFF00FF the key is 0x00FF00FF, so a pixel 0x80FF00FF is cleared as
    // well.
    const QRgb key = transparent.rgb() & RGB_MASK;
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            if ((line[x] & RGB_MASK) == key) {
                line[x] = 0;
            }
        }
    }
    return masked;
}

// The source is settled first because an empty destination is sized from it. Source is in image
// pixels, destination in painter units: a 64x64 source at pixel ratio 2 gives a 32x32 destination,
// at the top left corner passed in.
void Resolve(const QImage& image, QRect& destination, QRect& source) {
    if (source.isEmpty()) {
        source = image.rect();
    }
    if (destination.isEmpty()) {
        destination = QRect(destination.topLeft(), (QSizeF(source.size()) / image.devicePixelRatio()).toSize());
    }
}

// The pixels the build drew at a pixel ratio of 1, or a null image.
QImage BuiltPicture(const QString& name) {
    const QResource pixels(QStringLiteral(":/pixels/%1.pixels").arg(name));
    if (!pixels.isValid()) {
        return {};
    }
    if (pixels.compressionAlgorithm() != QResource::NoCompression) {
        return PictureFromPixels(pixels.uncompressedData());
    }
    // The image may use the resource's memory in place instead of a copy; that memory belongs to
    // the registered resource, not to the local QResource, so it outlasts this function.
    return PictureOverPixels(pixels.data(), pixels.size());
}

}  // namespace

bool CDib::Load(const QString& path) {
    QImage image;
    if (!image.load(path)) {
        Detach();
        return false;
    }
    return Attach(image);
}

QString CDib::PicturePath(const QString& name) {
    return QStringLiteral(":/pictures/%1.svg").arg(name);
}

bool CDib::LoadPicture(const QString& name, qreal pixelRatio) {
    if (pixelRatio <= 0) {
        pixelRatio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    }
    // Every page frame shows the same few pictures: each is drawn once per
    // pixel ratio, and later pages share its pixels.
    static std::mutex lock;
    // Failed pictures are kept too, as null images, so a missing one is tried once per ratio.
    // Drawing happens under the lock, which keeps two threads from drawing the same entry.
    static QHash<QPair<QString, qreal>, QImage> drawn;
    QImage image;
    {
        std::lock_guard guard(lock);
        const auto key = qMakePair(name, pixelRatio);
        auto it = drawn.constFind(key);
        if (it == drawn.constEnd()) {
            // At a ratio of 1 the build has drawn it already: the start of
            // the program then draws no picture.
            QImage image = pixelRatio == 1.0 ? BuiltPicture(name) : QImage();
            it = drawn.insert(key,
                              image.isNull() ? DrawPicture(PicturePath(name), pixelRatio) : image);
        }
        // Copied while the lock is held, since an insert by another thread could invalidate the
        // iterator.
        image = *it;
    }
    if (image.isNull()) {
        Detach();
        return false;
    }
    return Attach(image);
}

bool CDib::LoadStandardIcon(QStyle::StandardPixmap which, qreal pixelRatio) {
    const QIcon icon = QApplication::style()->standardIcon(which);
    return Attach(icon.pixmap(QSize(32, 32), pixelRatio).toImage());
}

// Only the pixels change: the transparent colour and its flag stay as they were, here and in
// Detach.
bool CDib::Attach(const QImage& image) {
    m_image = image;
    return !m_image.isNull();
}

void CDib::Detach() {
    m_image = QImage();
}

// Coordinates are raw image pixels, not device-independent ones. Call it after loading, and before
// SetDib, which takes its own copy of the CDib.
void CDib::SetTransparentFromPixel(int x, int y) {
    if (!m_image.valid(x, y)) {
        return;
    }
    m_colorTransparent = m_image.pixelColor(x, y);
    m_bTransparent = true;
}

void DrawBitmap(QPainter& painter, const QImage& image, QRect destination, QRect source) {
    if (image.isNull()) {
        return;
    }
    Resolve(image, destination, source);
    if (image.devicePixelRatio() != 1.0) {
        painter.drawImage(QRectF(destination), image, QRectF(source));
    } else if (destination.size() == source.size()) {
        painter.drawImage(destination.topLeft(), image, source);
    } else {
        // The smoothing hint is set between save and restore so that it does not stay on the
        // caller's painter.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(destination, image, source);
        painter.restore();
    }
}

void DrawTransparent(QPainter& painter, const CDib& dib, QRect destination, QRect source) {
    if (dib.IsEmpty()) {
        return;
    }
    DrawBitmap(painter, MaskTransparent(dib.Image(), dib.TransparentColor()), destination,
               source);
}

void DrawDib(QPainter& painter, const CDib& dib, QRect destination, QRect source) {
    if (dib.IsTransparent()) {
        DrawTransparent(painter, dib, destination, source);
    } else {
        DrawBitmap(painter, dib.Image(), destination, source);
    }
}

CDibStatic::CDibStatic(QWidget* parent) : QWidget(parent) {
    // Left clear so that transparent pixels show the page behind.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CDibStatic::SetDib(const CDib& dib) {
    m_dib = dib;
    // paintEvent reuses the cover on its size alone, so without this a new picture of equal
    // proportions would still show the old one.
    m_cover = QImage();
    m_masked = (m_dib.IsTransparent() && !m_dib.IsEmpty())
                   ? MaskTransparent(m_dib.Image(), m_dib.TransparentColor())
                   : QImage();
    // The size is taken only here, so SetRealSizeImage has to come before SetDib to have an
    // effect.
    if (m_bRealSizeImage && !m_dib.IsEmpty()) {
        resize(m_dib.Size());
    }
    updateGeometry();
    update();
}

void CDibStatic::SetCenterImage(bool centre) {
    m_bCenterImage = centre;
    update();
}

QSize CDibStatic::sizeHint() const {
    return m_dib.IsEmpty() ? QWidget::sizeHint() : m_dib.Size();
}

void CDibStatic::paintEvent(QPaintEvent* event) {
    if (m_dib.IsEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const QImage& image = m_dib.IsTransparent() ? m_masked : m_dib.Image();
    // A band that grows with the window covers it, cut rather than distorted.
    if (property("fillPicture").toBool() && image.deviceIndependentSize() != QSizeF(size())) {
        const qreal ratio = image.devicePixelRatio();
        // Worked out in device pixels. At ratio 1, a 100x50 picture in a 300x100 control becomes
        // 300x150, and the lowest 50 rows fall outside the control.
        const QSize cover = image.size().scaled(size() * ratio, Qt::KeepAspectRatioByExpanding);
        if (m_cover.size() != cover) {
            m_cover = image.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_cover.setDevicePixelRatio(ratio);
        }
        painter.drawImage(QPoint(0, 0), m_cover);
        return;
    }
    QPoint origin(0, 0);
    if (m_bCenterImage) {
        const QSize size = m_dib.Size();
        // Negative when the picture is larger than the control: 100 wide in 60 gives -20, so both
        // sides are cut equally and no margin is filled.
        const int mx = (width() - size.width()) / 2;
        const int my = (height() - size.height()) / 2;
        origin = QPoint(mx, my);
        if (!m_dib.IsTransparent()) {
            const QColor corner = image.pixelColor(0, 0);
            if (my > 0) {
                painter.fillRect(0, 0, width(), my, corner);
                painter.fillRect(0, my + size.height(), width(),
                                 height() - my - size.height(), corner);
            }
            if (mx > 0) {
                painter.fillRect(0, 0, mx, height(), corner);
                // The right strip takes the remainder, not mx again: a control 101 wide with a
                // picture of 50 has 25 on the left and 26 on the right.
                painter.fillRect(mx + size.width(), 0, width() - mx - size.width(), height(),
                                 corner);
            }
        }
    }
    // Always at the control's own origin: a partial repaint must not move
    // the picture to where the damaged area starts.
    painter.drawImage(origin, image);
}
