#include "wizard/DialogTemplate.h"

#include "wizard/DibStatic.h"
#include "wizard/IpAddressEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

// Built from the template files found at configure time.
bool SetupGeneratedTemplate(int dialogId, QWidget* form);
void SetupGeneratedPageFrame(QWidget* form);
std::vector<int> GeneratedTemplateIds();

namespace {

const int IDC_HEADER_BAND = 1070;

void LoadPictures(QWidget* form) {
    for (CDibStatic* picture : form->findChildren<CDibStatic*>()) {
        const QString name = picture->property("picture").toString();
        if (name.isEmpty()) {
            continue;
        }
        CDib dib;
        if (dib.LoadPicture(name)) {
            picture->SetDib(dib);
        }
    }
}

// What NameControls set itself, so that a name or description given by the
// template or by code is never overwritten, and its own ones can follow.
const char* const kDerivedName = "zvDerivedAccessibleName";
const char* const kDerivedDescription = "zvDerivedAccessibleDescription";

bool MayDeriveName(const QWidget* w) {
    const QString current = w->accessibleName();
    if (current.isEmpty() || current == w->property(kDerivedName).toString()) {
        return true;
    }
    const auto* field = qobject_cast<const CIpAddressEdit*>(w);
    return field && current == CIpAddressEdit::DefaultFieldName();
}

void SetDerivedName(QWidget* w, const QString& name) {
    if (name.isEmpty() || !MayDeriveName(w)) {
        return;
    }
    w->setProperty(kDerivedName, name);
    if (auto* field = qobject_cast<CIpAddressEdit*>(w)) {
        field->SetFieldName(name);
    } else if (w->accessibleName() != name) {
        w->setAccessibleName(name);
    }
}

void SetDerivedDescription(QWidget* w, const QString& description) {
    const QString current = w->accessibleDescription();
    if (description.isEmpty() ||
        !(current.isEmpty() || current == w->property(kDerivedDescription).toString())) {
        return;
    }
    w->setProperty(kDerivedDescription, description);
    if (current != description) {
        w->setAccessibleDescription(description);
    }
}

QString AccessibleNameOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : w->accessibleName();
}

// A group box without a title of its own may have a check box sitting on its
// top edge instead (the pool of the PPP page).
QAbstractButton* TitleCheckBox(const QGroupBox* group) {
    QWidget* parent = group->parentWidget();
    if (!parent) {
        return nullptr;
    }
    const QRect edge(group->x(), group->y(), group->width(), 1);
    for (QCheckBox* box : parent->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        if (box->geometry().intersects(edge)) {
            return box;
        }
    }
    return nullptr;
}

void DescribeGroupMembers(QWidget* root) {
    for (QGroupBox* group : root->findChildren<QGroupBox*>()) {
        QWidget* parent = group->parentWidget();
        QAbstractButton* titleBox = nullptr;
        QString title = AccessibleLabelText(group->title());
        if (title.isEmpty() && (titleBox = TitleCheckBox(group))) {
            title = AccessibleLabelText(titleBox->text());
        }
        if (title.isEmpty() || !parent) {
            continue;
        }
        // The templates draw the box around its controls rather than holding
        // them, so the members are the siblings inside its frame.
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w != group && w != titleBox && w->focusPolicy() != Qt::NoFocus &&
                group->geometry().contains(w->geometry().center())) {
                SetDerivedDescription(w, title);
            }
        }
    }
}


// The design font's average letter width and line height in pixels:
// "DejaVu Sans Condensed" 8 at 96 dpi, the font the template pixels were
// worked out for.
constexpr double kDesignCharWidth = 6.105;
constexpr double kDesignCharHeight = 12.797;
const char* const kScaled = "zvTemplateScaled";
const char* const kLaidOut = "zvTemplateLaidOut";
QSize GrowToTexts(QWidget* form);

enum : unsigned { ANCHOR_MOVE_X = 1, ANCHOR_MOVE_Y = 2, ANCHOR_STRETCH_X = 4, ANCHOR_STRETCH_Y = 8 };

unsigned ParseAnchor(const QString& text) {
    unsigned anchor = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool stretch = word.startsWith(QLatin1String("stretch-"));
        const QString axes = word.mid(word.indexOf(QLatin1Char('-')) + 1);
        if ((!stretch && !word.startsWith(QLatin1String("move-"))) ||
            (axes != QLatin1String("x") && axes != QLatin1String("y") &&
             axes != QLatin1String("xy"))) {
            qWarning("unknown anchor \"%s\" in a dialog template", qPrintable(word));
            continue;
        }
        if (axes.contains(QLatin1Char('x'))) {
            anchor |= stretch ? ANCHOR_STRETCH_X : ANCHOR_MOVE_X;
        }
        if (axes.contains(QLatin1Char('y'))) {
            anchor |= stretch ? ANCHOR_STRETCH_Y : ANCHOR_MOVE_Y;
        }
    }
    return anchor;
}

// Keeps the anchored controls of a form with the form's size: each resize
// moves or stretches them by the change, so controls a page placed itself
// keep their own place. Anchors are kept by control name, so a control that
// takes a template placeholder's place follows the placeholder's rule.
class CTemplateLayout : public QObject {
public:
    explicit CTemplateLayout(QWidget* form) : QObject(form), m_form(form), m_last(form->size()) {
        for (QWidget* w : Controls(form)) {
            if (const unsigned anchor = ParseAnchor(w->property("anchor").toString())) {
                m_anchors.insert(w->objectName(), anchor);
            }
        }
        form->installEventFilter(this);
        form->setProperty(kLaidOut, true);
    }
    static QList<QWidget*> Controls(QWidget* form) {
        QList<QWidget*> controls;
        for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isWindow()) {
                controls.append(w);
            }
        }
        return controls;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_form && event->type() == QEvent::Resize) {
            Follow();
        } else if (watched == m_form && event->type() == QEvent::Show) {
            FitTemplateToTexts(m_form);
        }
        return false;
    }

private:
    void Follow() {
        const int dx = m_form->width() - m_last.width();
        const int dy = m_form->height() - m_last.height();
        m_last = m_form->size();
        if (dx == 0 && dy == 0) {
            return;
        }
        for (QWidget* w : Controls(m_form)) {
            const unsigned anchor = m_anchors.value(w->objectName());
            if (!anchor) {
                continue;
            }
            QRect r = w->geometry();
            r.translate((anchor & ANCHOR_MOVE_X) ? dx : 0, (anchor & ANCHOR_MOVE_Y) ? dy : 0);
            r.setWidth(r.width() + ((anchor & ANCHOR_STRETCH_X) ? dx : 0));
            r.setHeight(r.height() + ((anchor & ANCHOR_STRETCH_Y) ? dy : 0));
            w->setGeometry(r);
        }
    }

    QWidget* m_form;
    QSize m_last;
    QHash<QString, unsigned> m_anchors;
};

// The template pixels of each control, in the form's font.
void ScaleControls(QWidget* form) {
    const QSizeF scale = DialogScale(form->font());
    auto x = [&scale](int v) { return qRound(v * scale.width()); };
    auto y = [&scale](int v) { return qRound(v * scale.height()); };
    for (QWidget* w : CTemplateLayout::Controls(form)) {
        if (w->property(kScaled).toBool()) {
            continue;
        }
        const QRect r = w->geometry();
        // Edges rather than sizes, so that controls that touch still do.
        w->setGeometry(QRect(QPoint(x(r.left()), y(r.top())),
                             QPoint(x(r.left() + r.width()) - 1, y(r.top() + r.height()) - 1)));
        w->setProperty(kScaled, true);
    }
    form->resize(x(form->width()), y(form->height()));
}

// How much wider and taller a control must be to show all of its text.
QSize TextShortfall(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty()) {
            return {};
        }
        if (label->wordWrap()) {
            return {0, std::max(0, label->heightForWidth(label->width()) - label->height())};
        }
        const QSize hint = label->sizeHint();
        return {std::max(0, hint.width() - label->width()),
                std::max(0, hint.height() - label->height())};
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button || button->text().isEmpty()) {
        return {};
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<QRadioButton*>(button)) {
        contents = QStyle::SE_RadioButtonContents;
    }
    const QRect room = button->style()->subElementRect(contents, &option, button);
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    // A push button's text needs its margin on both sides as well.
    const int margin = contents == QStyle::SE_PushButtonContents
                           ? 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button)
                           : 0;
    return {std::max(0, text.width() + margin - room.width()),
            std::max(0, text.height() - room.height())};
}

bool Overlaps(int a0, int a1, int b0, int b1) {
    return a0 < b1 && b0 < a1;
}

// The smallest other control that holds rect (a group box, the header band).
QWidget* Holder(const QList<QWidget*>& controls, const QWidget* w, const QRect& rect) {
    QWidget* holder = nullptr;
    for (QWidget* other : controls) {
        const QRect r = other->geometry();
        if (other != w && r.contains(rect) && r != rect &&
            (!holder || holder->geometry().contains(r))) {
            holder = other;
        }
    }
    return holder;
}

// w grows by (dw, dh): what starts right of it on its row moves right, what
// starts below it in its column moves down, and a control that holds it
// grows with it and moves what lies beyond itself.
void Grow(const QList<QWidget*>& controls, QWidget* w, int dw, int dh, int depth = 0) {
    const QRect old = w->geometry();
    w->resize(old.width() + dw, old.height() + dh);
    QWidget* holder = Holder(controls, w, old);
    for (QWidget* other : controls) {
        const QRect r = other->geometry();
        if (other == w || other == holder || r.contains(old) || old.contains(r) ||
            (holder && !holder->geometry().contains(r))) {
            continue;
        }
        const int dx = (dw > 0 && r.left() > old.right() &&
                        Overlaps(r.top(), r.bottom() + 1, old.top(), old.bottom() + 1))
                           ? dw
                           : 0;
        const int dy = (dh > 0 && r.top() > old.bottom() &&
                        Overlaps(r.left(), r.right() + 1, old.left(), old.right() + 1))
                           ? dh
                           : 0;
        other->move(r.x() + dx, r.y() + dy);
    }
    if (holder && depth < 4) {
        Grow(controls, holder, dw, dh, depth + 1);
    }
}

// A control whose text does not fit grows (see Grow). The size the form
// then needs.
QSize GrowToTexts(QWidget* form) {
    const QList<QWidget*> controls = CTemplateLayout::Controls(form);
    for (QWidget* w : controls) {
        const QSize need = TextShortfall(w);
        if (need.width() > 0 || need.height() > 0) {
            Grow(controls, w, need.width(), need.height());
        }
    }
    // The form takes in whatever grew past its edge, with the margin the
    // template keeps on its right and bottom.
    QRect used;
    for (QWidget* w : controls) {
        used |= w->geometry();
    }
    const int margin = qRound(7 * DialogScale(form->font()).width());
    QSize size = form->size();
    if (used.right() >= size.width()) {
        size.setWidth(used.right() + 1 + margin);
    }
    if (used.bottom() >= size.height()) {
        size.setHeight(used.bottom() + 1 + margin);
    }
    return size;
}

}  // namespace

QString AccessibleLabelText(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // "&&" stands for one "&"; a single one marks the mnemonic.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    plain = plain.simplified();
    while (plain.endsWith(QLatin1Char(':'))) {
        plain.chop(1);
        plain = plain.trimmed();
    }
    return plain;
}

void NameControls(QWidget* root) {
    if (!root) {
        return;
    }
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (QWidget* buddy = label->buddy()) {
            SetDerivedName(buddy, AccessibleLabelText(label->text()));
        }
    }
    DescribeGroupMembers(root);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (auto* field = qobject_cast<CIpAddressEdit*>(w)) {
            // A name the template gave the field reaches its four parts too.
            if (!w->accessibleName().isEmpty() && w->accessibleName() != field->FieldName()) {
                field->SetFieldName(w->accessibleName());
            }
        }
        if (w->focusPolicy() != Qt::NoFocus && !w->toolTip().isEmpty() &&
            AccessibleNameOf(w).isEmpty()) {
            SetDerivedName(w, AccessibleLabelText(w->toolTip()));
        }
    }
}

void SetRadioTabStops(QWidget* root) {
    if (!root) {
        return;
    }
    for (QRadioButton* radio : root->findChildren<QRadioButton*>()) {
        QList<QAbstractButton*> members;
        if (QButtonGroup* group = radio->group()) {
            if (!group->exclusive()) {
                continue;
            }
            members = group->buttons();
        } else if (radio->autoExclusive() && radio->parentWidget()) {
            for (QRadioButton* sibling :
                 radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
                if (sibling->autoExclusive()) {
                    members.append(sibling);
                }
            }
        }
        const bool anyChecked = std::any_of(members.begin(), members.end(),
                                            [](const QAbstractButton* b) { return b->isChecked(); });
        if (!anyChecked) {
            continue;
        }
        const Qt::FocusPolicy policy = radio->focusPolicy();
        radio->setFocusPolicy(radio->isChecked() ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                 : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

bool SetupDialogTemplate(int dialogId, QWidget* form) {
    if (!form || !SetupGeneratedTemplate(dialogId, form)) {
        return false;
    }
    LoadPictures(form);
    ScaleControls(form);
    form->resize(GrowToTexts(form));
    form->setMinimumSize(form->size());
    new CTemplateLayout(form);
    NameControls(form);
    return true;
}

bool HasDialogTemplate(int dialogId) {
    const std::vector<int> ids = GeneratedTemplateIds();
    return std::find(ids.begin(), ids.end(), dialogId) != ids.end();
}

std::vector<int> DialogTemplateIds() {
    return GeneratedTemplateIds();
}

void SetupPageFrame(QWidget* form) {
    SetupGeneratedPageFrame(form);
    LoadPictures(form);
    // The header band is drawn in the window colour, white on most desktops.
    if (QWidget* band = FindControl(form, IDC_HEADER_BAND)) {
        QPalette palette = band->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Base));
        band->setPalette(palette);
        band->setAutoFillBackground(true);
    }
}

void FitTemplateToTexts(QWidget* form) {
    if (!form || !form->property(kLaidOut).toBool()) {
        return;
    }
    form->setMinimumSize(form->minimumSize().expandedTo(GrowToTexts(form)));
}

QFont DialogFont() {
    return QApplication::font();
}

QSizeF DialogScale(const QFont& font) {
    static const QString kLetters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(kLetters) / kLetters.size() / kDesignCharWidth,
            metrics.height() / kDesignCharHeight};
}

int ScaledWidth(const QWidget* widget, int templatePixels) {
    return qRound(templatePixels * DialogScale(widget ? widget->font() : DialogFont()).width());
}

bool IsPageTemplate(int dialogId) {
    static const int kPages[] = {116, 118, 120, 121, 122, 124, 128, 152,
                                 153, 156, 158, 183, 184, 189, 190, 191};
    return std::find(std::begin(kPages), std::end(kPages), dialogId) != std::end(kPages);
}

int ControlId(const QObject* control) {
    if (!control) {
        return -1;
    }
    bool ok = false;
    const int id = control->property("controlId").toInt(&ok);
    return ok ? id : -1;
}

QWidget* FindControl(const QWidget* root, int controlId) {
    if (!root) {
        return nullptr;
    }
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (ControlId(child) == controlId) {
            return child;
        }
    }
    return nullptr;
}
