/*
 * A label that acts as a link: mouse, keyboard and screen reader all end in Activate, which emits
 * linkClicked with the control's id. Colours are read from the settings as "red,green,blue" when
 * the link is made; a missing or malformed value leaves the colour invalid, and LinkColor and
 * HoverColor then choose one by the palette. Hover changes go through SetHover, which underlines
 * the text and repaints.
 */
#include "wizard/HyperLink.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "util/Settings.h"

namespace {

const QColor DEFAULT_HOVER_COLOR(255, 0, 0);
// Plain red is hard to read on a dark face.
const QColor DEFAULT_HOVER_COLOR_ON_DARK(255, 110, 110);

// One decimal colour part; -1 when it is not one.
int ParsePart(const std::string& part) {
    // Blanks are allowed around the number but not inside: " 12 " gives 12, "1 2" gives -1.
    size_t begin = part.find_first_not_of(" \t");
    size_t end = part.find_last_not_of(" \t");
    if (begin == std::string::npos) {
        return -1;
    }
    int value = 0;
    for (size_t i = begin; i <= end; ++i) {
        char c = part[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        // Checked after each digit, so value never exceeds 2559 before it is refused and a long
        // row of digits cannot overflow.
        if (value > 255) {
            return -1;
        }
    }
    return value;
}

}  // namespace

// A screen reader meets the link as a link it can press, not as a text.
class CHyperLinkAccessible : public QAccessibleWidget {
public:
    explicit CHyperLinkAccessible(CHyperLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // A name set on the widget wins over the visible text.
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? Link()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            Link()->Activate();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    CHyperLink* Link() const { return static_cast<CHyperLink*>(widget()); }
};

namespace {

QAccessibleInterface* HyperLinkAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("CHyperLink") && object && object->isWidgetType()) {
        // The type check comes before the cast. For other classes null is returned, which lets Qt
        // go on to its other factories.
        return new CHyperLinkAccessible(static_cast<CHyperLink*>(object));
    }
    return nullptr;
}

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : CHyperLink(QString(), parent) {}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Read once per link, so changed settings reach only links created later.
    const CSettings& settings = CSettings::Instance();
    m_colorLink = ParseColor(settings.Get(COLOR_LINK_KEY), QColor());
    m_colorHover = ParseColor(settings.Get(COLOR_HOVER_KEY), QColor());
    // The static's initialiser runs once, so the factory is installed a single time however many
    // links there are. The comma expression only supplies a value to store.
    static const bool accessible = (QAccessible::installFactory(HyperLinkAccessible), true);
    Q_UNUSED(accessible);
    // paintEvent draws the text without interpreting markup, and the label must measure it the
    // same way.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // Button face behind, like the dialog; the text keeps its own role, which
    // would otherwise follow the background to ButtonText.
    setBackgroundRole(QPalette::Button);
    setForegroundRole(QPalette::WindowText);
    setAutoFillBackground(true);
}

QColor CHyperLink::LinkColor() const {
    return m_colorLink.isValid() ? m_colorLink : palette().color(QPalette::Link);
}

QColor CHyperLink::HoverColor() const {
    if (m_colorHover.isValid()) {
        return m_colorHover;
    }
    // Lightness runs from 0 to 255, so below 128 is the darker half.
    return palette().color(QPalette::Button).lightness() < 128 ? DEFAULT_HOVER_COLOR_ON_DARK
                                                                : DEFAULT_HOVER_COLOR;
}

QColor CHyperLink::ParseColor(const std::string& text, const QColor& fallback) {
    if (text.empty() || text.size() > SETTING_MAX_LENGTH) {
        return fallback;
    }
    // Exactly two commas are accepted. In "0, 102,204" they are at 1 and 6, which gives the parts
    // "0", " 102" and "204". A trailing comma as in "1,2," passes these checks but leaves blue
    // empty, which ParsePart refuses.
    size_t first = text.find(',');
    if (first == std::string::npos || first == 0) {
        return fallback;
    }
    size_t second = text.find(',', first + 1);
    if (second == std::string::npos || second == first + 1 ||
        text.find(',', second + 1) != std::string::npos) {
        return fallback;
    }
    int red = ParsePart(text.substr(0, first));
    int green = ParsePart(text.substr(first + 1, second - first - 1));
    int blue = ParsePart(text.substr(second + 1));
    if (red < 0 || green < 0 || blue < 0) {
        return fallback;
    }
    return QColor(red, green, blue);
}

void CHyperLink::SetText(const QString& text) {
    setText(text);
}

void CHyperLink::paintEvent(QPaintEvent* /*event*/) {
    // The text colour is worked out at each paint, so that a palette that
    // changes while the link is shown (a desktop switching to dark) is
    // followed at once.
    QPainter painter(this);
    // The colour is changed in a copy, since setting the widget's own palette while painting would
    // ask for yet another repaint.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, TextColor());
    // Swaps left and right alignment in right-to-left layouts, which drawItemText does not do
    // itself.
    int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    style()->drawItemText(&painter, contentsRect(), flags, pal, isEnabled(), text(),
                          QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        option.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Remembered so that a release counts only when the press began on this link.
        m_bPressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_bPressed) {
        m_bPressed = false;
        // Only a release over the link counts, so a person can still back out.
        if (rect().contains(event->position().toPoint())) {
            // Cleared before the signal goes out, because a slot may open a window or change the
            // page, and the leave event might then not come in time.
            SetHover(false);
            Activate();
        }
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the moves keep coming from outside the link too, so the position is
    // tested instead of assuming hover.
    SetHover(rect().contains(event->position().toPoint()));
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::enterEvent(QEnterEvent* event) {
    SetHover(true);
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event) {
    SetHover(false);
    QLabel::leaveEvent(event);
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
    // Enter acts on press, as links do elsewhere; Space on release, as a button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        Activate();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Taken here so that the press does not travel on to the parent; the release does the
        // work.
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::keyReleaseEvent(QKeyEvent* event) {
    // A held key also sends repeated releases; skipping those gives one activation per press.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() &&
        event->modifiers() == Qt::NoModifier) {
        Activate();
        event->accept();
        return;
    }
    QLabel::keyReleaseEvent(event);
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // Draws or removes the focus frame, which paintEvent adds only with the focus.
    update();
}

void CHyperLink::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

void CHyperLink::SetHover(bool hover) {
    // Mouse moves call this constantly; without the early return each one would set the font and
    // repaint.
    if (hover == m_bHover) {
        return;
    }
    m_bHover = hover;
    QFont f = font();
    f.setUnderline(m_bHover);
    setFont(f);
    update();
}

void CHyperLink::Activate() {
    // With notification off the link still reacts to the pointer, but no route emits the signal.
    if (!m_bNotifyParent) {
        return;
    }
    bool ok = false;
    // A missing or non-numeric property leaves ok false and -1 is sent, so an id of 0 can still be
    // told apart.
    int id = property("controlId").toInt(&ok);
    emit linkClicked(ok ? id : -1);
}
