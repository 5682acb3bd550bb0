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
// Gives the controls under root the accessible names and descriptions the
// template leaves out: an edit, list or combo box takes the text of the label
// that is its buddy, a control inside a group box gets the group's title as
// its description, and a control with nothing else is named by its tool tip.
// Names set in a template or by code are kept; derived ones follow later
// changes of the label text when this is called again.
void NameControls(QWidget* root);
// Tab reaches a group of radio buttons at its checked button, whichever of
// them had the focus last (the arrow keys move inside the group).
void SetRadioTabStops(QWidget* root);
// A label's text as a name: without the mnemonic marks and the trailing ":".
QString AccessibleLabelText(const QString& text);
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
