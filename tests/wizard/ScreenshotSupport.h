// The pictures of the wizard that the tests leave in the build tree, in the
// light palette of the desktop and, under ZV_SCREENSHOT_PALETTE, in a dark or
// a high-contrast one (Fusion style, as a desktop theme would set them).
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace zvtest {

inline QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xE6, 0xE6, 0xE6);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) {
        p.setColor(role, window);
    }
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2C, 0x2C, 0x2C));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(role, text);
    }
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xC0, 0x9C, 0xFF));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
    p.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return p;
}

// White on black with yellow links and cyan selection, as the high-contrast
// themes of the desktops draw it.
inline QPalette ContrastPalette() {
    QPalette p;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base,
                                     QPalette::AlternateBase, QPalette::ToolTipBase}) {
        p.setColor(role, Qt::black);
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::ToolTipText, QPalette::BrightText}) {
        p.setColor(role, Qt::white);
    }
    p.setColor(QPalette::PlaceholderText, QColor(0xC0, 0xC0, 0xC0));
    p.setColor(QPalette::Highlight, QColor(0x1A, 0xEB, 0xFF));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, QColor(0xFF, 0xFF, 0x00));
    p.setColor(QPalette::LinkVisited, QColor(0x3F, 0xF2, 0x3F));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xC0, 0xC0, 0xC0));
    p.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Dark, Qt::white);
    p.setColor(QPalette::Shadow, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0x3F, 0xF2, 0x3F));
    }
    return p;
}

// The palette named by ZV_SCREENSHOT_PALETTE ("dark", "contrast"): its name,
// empty for the desktop's own.
inline QString ScreenshotPaletteName() {
    const char* name = std::getenv("ZV_SCREENSHOT_PALETTE");
    if (name == nullptr || std::strcmp(name, "dark") == 0 || std::strcmp(name, "contrast") == 0) {
        return name ? QString::fromLatin1(name) : QString();
    }
    return QStringLiteral("unknown");
}

// Call once the application exists, before any window is made. False for a
// palette name this does not know.
inline bool ApplyScreenshotPalette() {
    const QString name = ScreenshotPaletteName();
    if (name.isEmpty()) {
        return true;
    }
    if (name == QLatin1String("unknown")) {
        return false;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(name == QLatin1String("dark") ? DarkPalette() : ContrastPalette());
    return true;
}

// name.png, or name-dark.png / name-contrast.png under those palettes, with
// "@2x" on screens of twice the pixels.
inline bool SaveScreenshot(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage();
    if (image.isNull()) {
        return false;
    }
    QDir dir(QStringLiteral(ZV_SCREENSHOT_DIR));
    if (!dir.mkpath(QStringLiteral("."))) {
        return false;
    }
    QString file = name;
    if (const QString palette = ScreenshotPaletteName(); !palette.isEmpty()) {
        file += QLatin1Char('-') + palette;
    }
    if (widget->devicePixelRatioF() > 1.0) {
        file += QStringLiteral("@2x");
    }
    return image.save(dir.filePath(file + QStringLiteral(".png")));
}

}  // namespace zvtest
