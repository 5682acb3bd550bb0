#include "wizard/DialogTemplate.h"

#include "wizard/DibStatic.h"
#include "wizard/IpAddressEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>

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

QFont DialogFont() {
    return QFont(QStringLiteral("DejaVu Sans Condensed"), 8);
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
