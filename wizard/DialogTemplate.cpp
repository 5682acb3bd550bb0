#include "wizard/DialogTemplate.h"

#include "wizard/DibStatic.h"

#include <QPalette>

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

}  // namespace

bool SetupDialogTemplate(int dialogId, QWidget* form) {
    if (!form || !SetupGeneratedTemplate(dialogId, form)) {
        return false;
    }
    LoadPictures(form);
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
