// The dialog templates (resources/dialogs/dialog<N>.ui) by dialog number, and
// finding their controls by the numeric ids they carry.
#pragma once

#include <QFont>
#include <QWidget>

#include <vector>

// Creates the controls of dialog dialogId as children of form; false when
// there is no such template. Pictures named by a control's "picture"
// property are loaded.
bool SetupDialogTemplate(int dialogId, QWidget* form);
bool HasDialogTemplate(int dialogId);
std::vector<int> DialogTemplateIds();

// The picture band, logo, step indicator and header band every page shares;
// the page's own template goes on top of it.
void SetupPageFrame(QWidget* form);

// The templates are laid out for this font (it takes the place of the
// 8-point dialog font the dialog units were measured in).
QFont DialogFont();

// Wizard pages are the full-size templates; the rest are dialogs.
bool IsPageTemplate(int dialogId);

// The control's id (the "controlId" property), -1 when it has none.
int ControlId(const QObject* control);

// The first control under root with that id, or null.
QWidget* FindControl(const QWidget* root, int controlId);

template <class T>
T* FindControlAs(const QWidget* root, int controlId) {
    return qobject_cast<T*>(FindControl(root, controlId));
}
