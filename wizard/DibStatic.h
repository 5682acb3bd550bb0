// Pictures of the pages (logo, step icons) with an optional transparent
// colour, and the static control that shows them.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStyle>
#include <QWidget>

class QPainter;

class CDib {
public:
    CDib() = default;

    // Loads a picture file or Qt resource (":/..."); on failure the picture
    // is left empty and false is returned.
    bool Load(const QString& path);
    // One of the program's pictures by name ("bitmap129", "icon141"), drawn
    // at the screen's pixel ratio so that it stays sharp on HiDPI screens.
    bool LoadPicture(const QString& name, qreal pixelRatio = 0);
    // The style's standard icon (information, warning...) at 32x32 points.
    bool LoadStandardIcon(QStyle::StandardPixmap which, qreal pixelRatio);
    static QString PicturePath(const QString& name);
    // Takes the image; copies share its pixels. A null image empties it.
    bool Attach(const QImage& image);
    void Detach();

    bool IsEmpty() const { return m_image.isNull(); }
    // In device-independent pixels.
    QSize Size() const { return m_image.deviceIndependentSize().toSize(); }
    const QImage& Image() const { return m_image; }

    // The colour of the pixel at (x, y) becomes transparent. A point outside
    // the picture changes nothing.
    void SetTransparentFromPixel(int x, int y);
    bool IsTransparent() const { return m_bTransparent; }
    QColor TransparentColor() const { return m_colorTransparent; }

private:
    friend class CDibStatic;

    QImage m_image;
    bool m_bTransparent = false;
    QColor m_colorTransparent;
};

// The whole picture when source is empty; the source's size when
// destination is empty. Different sizes stretch.
void DrawBitmap(QPainter& painter, const QImage& image, QRect destination = QRect(),
                QRect source = QRect());
// Pixels of the transparent colour leave what is underneath visible.
void DrawTransparent(QPainter& painter, const CDib& dib, QRect destination = QRect(),
                     QRect source = QRect());
void DrawDib(QPainter& painter, const CDib& dib, QRect destination = QRect(),
             QRect source = QRect());

class CDibStatic : public QWidget {
    Q_OBJECT

public:
    explicit CDibStatic(QWidget* parent = nullptr);

    // Shows the picture; it shares the given one's pixels.
    void SetDib(const CDib& dib);
    const CDib& Dib() const { return m_dib; }

    // Centred in the control, margins filled with the picture's corner
    // colour when it has no transparent colour.
    void SetCenterImage(bool centre);
    bool CentersImage() const { return m_bCenterImage; }
    // The control takes the picture's size on SetDib.
    void SetRealSizeImage(bool realSize) { m_bRealSizeImage = realSize; }
    bool RealSizeImage() const { return m_bRealSizeImage; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDib m_dib;
    // The picture with its transparent colour made clear, built once per
    // SetDib rather than on every paint.
    QImage m_masked;
    // A picture that fills the control, scaled once for the control's size.
    QImage m_cover;
    bool m_bCenterImage = false;
    bool m_bRealSizeImage = false;
};
