// A text browser whose pages follow the palette. The pages' style sheets are
// drawn for black on white; under any other palette (dark, high contrast)
// each sheet "NAME.css" is followed by its "NAME-palette.css" beside it, with
// the palette's colours filled in, and the page is laid out again whenever the
// palette changes.
#pragma once

#include <QColor>
#include <QTextBrowser>

class CPaletteTextBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit CPaletteTextBrowser(QWidget* parent = nullptr);

    // True for the plain black on white palette the sheets are drawn for.
    static bool IsDesignPalette(const QPalette& palette);
    // The sheet's placeholders ("@text@", "@base@", "@link@", ...) filled in
    // from palette.
    static QString FillPaletteColors(QString css, const QPalette& palette);

    // The colours of links and of the link under the pointer: design on
    // black on white, the palette's otherwise.
    QColor PageLinkColor() const;
    QColor PageHoverColor() const;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void changeEvent(QEvent* event) override;
};
