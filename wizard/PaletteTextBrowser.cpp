/*
 * Lets pages drawn for black on white follow other palettes. With such a palette, loadResource
 * appends a second sheet to each style sheet that has one, after FillPaletteColors has put colours
 * in place of its @...@ tokens. PageLinkColor and PageHoverColor make the same choice for code
 * outside the sheets. A palette change reloads the page, which sends its sheets through
 * loadResource again.
 */
#include "wizard/PaletteTextBrowser.h"

#include <QEvent>
#include <QFile>
#include <QTextDocument>

namespace {

const QColor kDesignLink(0x00, 0x00, 0xE0);
const QColor kDesignHover(0xE0, 0x00, 0x00);
const QColor kHoverOnDark(0xFF, 0x6E, 0x6E);

// A share of 0 gives from and 1 gives to, channel by channel; alpha is not carried over. Black to
// white at 0.12 gives 31 in each channel.
QColor Mix(const QColor& from, const QColor& to, double share) {
    auto part = [share](int a, int b) { return qRound(a + (b - a) * share); };
    return QColor(part(from.red(), to.red()), part(from.green(), to.green()),
                  part(from.blue(), to.blue()));
}

QString Css(const QColor& color) {
    return color.name(QColor::HexRgb);
}

// ":/help/help.css" for "qrc:/help/help.css"; empty for what is no file.
QString PathOf(const QUrl& url) {
    if (url.scheme() == QLatin1String("qrc")) {
        return QLatin1Char(':') + url.path();
    }
    if (url.isLocalFile()) {
        return url.toLocalFile();
    }
    return {};
}

}  // namespace

CPaletteTextBrowser::CPaletteTextBrowser(QWidget* parent) : QTextBrowser(parent) {}

// Only page and text colour count; a palette that differs just in its link colour still gets the
// drawn colours.
bool CPaletteTextBrowser::IsDesignPalette(const QPalette& palette) {
    return palette.color(QPalette::Base) == QColor(Qt::white) &&
           palette.color(QPalette::Text) == QColor(Qt::black);
}

QString CPaletteTextBrowser::FillPaletteColors(QString css, const QPalette& palette) {
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    const QColor link = palette.color(QPalette::Link);
    // Judged by comparing page and text, not by a fixed threshold; equal lightness counts as
    // light.
    const bool dark = base.lightness() < text.lightness();
    const std::pair<const char*, QColor> colors[] = {
        {"@text@", text},
        {"@base@", base},
        {"@link@", link},
        {"@hover@", dark ? kHoverOnDark : kDesignHover},
        // Title rows and table heads: a band just off the page.
        {"@band@", Mix(base, text, 0.12)},
        // Quieter text: navigation lines, leads.
        {"@muted@", Mix(base, text, 0.75)},
        // Code and notes keep their hue, faint on the page.
        {"@code@", Mix(base, text, 0.07)},
        {"@note@", Mix(base, QColor(0xFF, 0xD0, 0x40), 0.22)},
        {"@warning@", Mix(base, QColor(0xFF, 0x50, 0x50), 0.22)},
        {"@message@", Mix(text, QColor(0xFF, 0x50, 0x50), 0.5)},
    };
    // Every occurrence of a known token is replaced; an unknown one stays in the text.
    for (const auto& [token, color] : colors) {
        css.replace(QLatin1String(token), Css(color));
    }
    return css;
}

QColor CPaletteTextBrowser::PageLinkColor() const {
    return IsDesignPalette(palette()) ? kDesignLink : palette().color(QPalette::Link);
}

QColor CPaletteTextBrowser::PageHoverColor() const {
    if (IsDesignPalette(palette())) {
        return kDesignHover;
    }
    const QPalette& p = palette();
    // The same dark test as in FillPaletteColors, so this colour and the sheet's @hover@ agree.
    return p.color(QPalette::Base).lightness() < p.color(QPalette::Text).lightness()
               ? kHoverOnDark
               : kDesignHover;
}

// The base class loads first, and each early return hands its result on unchanged, so a sheet
// without a palette companion works as drawn.
QVariant CPaletteTextBrowser::loadResource(int type, const QUrl& name) {
    QVariant resource = QTextBrowser::loadResource(type, name);
    if (type != QTextDocument::StyleSheetResource || IsDesignPalette(palette())) {
        return resource;
    }
    // The name may be relative to the page, so it is resolved against the page's address first.
    const QString path = PathOf(source().resolved(name));
    if (!path.endsWith(QLatin1String(".css"))) {
        return resource;
    }
    // Cutting the four characters of ".css" turns ":/help/help.css" into
    // ":/help/help-palette.css".
    QFile overrides(path.chopped(4) + QStringLiteral("-palette.css"));
    if (!overrides.open(QIODevice::ReadOnly)) {
        return resource;
    }
    // The resource may hold raw bytes or a string; bytes are decoded as UTF-8 before the text is
    // joined.
    QString css = resource.typeId() == QMetaType::QByteArray
                      ? QString::fromUtf8(resource.toByteArray())
                      : resource.toString();
    // Later rules win: the palette's colours replace the drawn ones.
    css += QLatin1Char('\n') + FillPaletteColors(QString::fromUtf8(overrides.readAll()), palette());
    return css;
}

void CPaletteTextBrowser::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    // Without a source there is no page to read again.
    if (event->type() == QEvent::PaletteChange && !source().isEmpty()) {
        // The sheet and the link colours were taken when the page was read.
        reload();
    }
}
