/*
 * Shows a scenario's HTML page where a dialog template has a placeholder control. The browser
 * follows no link by itself: clicks come to OnAnchorClicked, which passes "app:" links to
 * OnAppLink and sends the rest through Navigate. The link under the pointer is remembered by its
 * address in m_strHoverHref, so that its colour can be put back when the pointer moves on.
 * Pictures pass through loadResource, which looks for a double-size file on dense screens.
 */
#include "wizard/HtmlDescriptionCtrl.h"

#include "wizard/DialogTemplate.h"
#include "wizard/SetupWizardApp.h"
#include "wizard/WizardSheet.h"

#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>
#include <vector>

namespace {

const uint32_t HELP_SCENARIO_PAGE = CWizardSheet::HELP_BASE + 121;

}  // namespace

CHtmlDescriptionCtrl::CHtmlDescriptionCtrl(QWidget* parent) : CPaletteTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setAccessibleName(tr("Description"));
    connect(this, &QTextBrowser::anchorClicked, this, &CHtmlDescriptionCtrl::OnAnchorClicked);
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            &CHtmlDescriptionCtrl::OnHighlighted);
}

// Everything wanted from the placeholder is read before it is deleted. When no control has the id,
// nothing is changed and false is returned.
bool CHtmlDescriptionCtrl::CreateFromPlaceholder(QWidget* parent, int controlId) {
    QWidget* placeholder = FindControl(parent, controlId);
    if (!placeholder) {
        return false;
    }
    QWidget* owner = placeholder->parentWidget();
    setParent(owner);
    setGeometry(placeholder->geometry());
    setProperty("controlId", controlId);
    setObjectName(placeholder->objectName());
    // What the template says about the place, for assistive technology.
    if (!placeholder->accessibleName().isEmpty()) {
        setAccessibleName(placeholder->accessibleName());
    }
    if (!placeholder->accessibleDescription().isEmpty()) {
        setAccessibleDescription(placeholder->accessibleDescription());
    }
    // Tab reaches the view where the placeholder stood, not after
    // everything else of the dialog.
    for (QWidget* w = placeholder->previousInFocusChain(); w && w != owner && w != placeholder;
         w = w->previousInFocusChain()) {
        // The walk goes backwards to the nearest control of the same owner that takes focus, and
        // this view is put right after it. If there is none, the tab order is left as it is.
        if (owner->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus) {
            QWidget::setTabOrder(w, this);
            break;
        }
    }
    // Needs both widgets to have the same parent, so it comes after setParent and before the
    // delete.
    stackUnder(placeholder);
    delete placeholder;
    // Changing the parent hides a widget, so it has to be shown explicitly.
    show();
    return true;
}

CHtmlDescriptionCtrl* CHtmlDescriptionCtrl::CreateFromPlaceholderIn(QWidget* parent,
                                                                     int controlId) {
    // Made without a parent: on success the placeholder's parent owns it, on failure it is deleted
    // here.
    auto* control = new CHtmlDescriptionCtrl;
    if (!control->CreateFromPlaceholder(parent, controlId)) {
        delete control;
        return nullptr;
    }
    return control;
}

QUrl CHtmlDescriptionCtrl::ResourceUrl(const QString& name) {
    return QUrl(QStringLiteral("qrc:/scenarios/") + name);
}

void CHtmlDescriptionCtrl::Navigate(const QUrl& address) {
    // The remembered link belongs to the old page; left in place, the next hover would recolour
    // links of the new page that have the same address.
    m_strHoverHref.clear();
    setSource(address);
}

bool CHtmlDescriptionCtrl::NavigateResource(const QString& name) {
    // Looked up exactly as named: the resources have one letter case.
    if (name.isEmpty() || !QFile::exists(QStringLiteral(":/scenarios/") + name)) {
        // The page on display stays.
        return false;
    }
    Navigate(ResourceUrl(name));
    return true;
}

QVariant CHtmlDescriptionCtrl::loadResource(int type, const QUrl& name) {
    // The pages name the 1x picture; Qt only looks for "@2x" beside names
    // that are file paths, and these are relative to a qrc page.
    if (type == QTextDocument::ImageResource && devicePixelRatioF() > 1.0) {
        const QUrl url = source().resolved(name);
        QString path;
        if (url.scheme() == QLatin1String("qrc")) {
            path = QLatin1Char(':') + url.path();
        } else if (url.isLocalFile()) {
            path = url.toLocalFile();
        }
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        // The dot must belong to the file name and not be its first character. An empty path fails
        // too, as both searches give -1.
        if (dot > path.lastIndexOf(QLatin1Char('/')) + 1) {
            QImage image;
            if (image.load(path.left(dot) + QStringLiteral("@2x") + path.mid(dot))) {
                // Halves the size in layout, so the picture takes the same room as the 1x one,
                // also on a screen with ratio 1.5.
                image.setDevicePixelRatio(2.0);
                return image;
            }
        }
    }
    return CPaletteTextBrowser::loadResource(type, name);
}

void CHtmlDescriptionCtrl::OnAppLink(const QString& command) {
    // The signal carries the command; the help page opened below is the same for every command.
    emit appLink(command);
    if (CSetupWizardApp* app = GetApp()) {
        app->WinHelp(HELP_SCENARIO_PAGE);
    }
}

void CHtmlDescriptionCtrl::OnAnchorClicked(const QUrl& url) {
    const QString text = url.toString();
    if (text.startsWith(QLatin1String("app:"), Qt::CaseInsensitive)) {
        // Skips the four characters of "app:", so "app:help" is passed on as "help".
        OnAppLink(text.mid(4));
        return;
    }
    Navigate(source().resolved(url));
}

// The renderer has no :hover, so the link under the pointer is recoloured
// the way the style sheet asks.
void CHtmlDescriptionCtrl::OnHighlighted(const QUrl& url) {
    // The old link is restored first, since the pointer may go straight from one link to another.
    // An empty address means that it left a link.
    if (!m_strHoverHref.isEmpty()) {
        SetAnchorHover(m_strHoverHref, false);
    }
    m_strHoverHref = url.isEmpty() ? QString() : url.toString();
    if (!m_strHoverHref.isEmpty()) {
        SetAnchorHover(m_strHoverHref, true);
    }
}

void CHtmlDescriptionCtrl::SetAnchorHover(const QString& href, bool hover) {
    // Ranges first: recolouring may merge the fragments being walked.
    std::vector<std::pair<int, int>> ranges;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // One link can consist of several fragments, for instance when part of it is bold, so
            // all of them are collected. Other links with the same address light up as well.
            if (fragment.isValid() && fragment.charFormat().anchorHref() == href) {
                ranges.emplace_back(fragment.position(), fragment.length());
            }
        }
    }
    QTextCharFormat format;
    format.setForeground(hover ? PageHoverColor() : PageLinkColor());
    format.setFontUnderline(hover);
    for (const auto& [position, length] : ranges) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        // Merging changes only colour and underline; font and address of the link remain.
        cursor.mergeCharFormat(format);
    }
}
