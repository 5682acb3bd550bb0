// The dialog templates (resources/dialogs/dialog<N>.ui) by dialog number, and
// finding their controls by the numeric ids they carry.
#pragma once

#include <QFont>
#include <QSizeF>
#include <QWidget>

#include <vector>

// Creates the controls of dialog dialogId as children of form; false when
// there is no such template. Pictures named by a control's "picture"
// property are loaded. The controls are placed for the form's font (see
// DialogScale); a control whose text does not fit grows, and what stands
// right of or below it moves along. The form's size is then its minimum size:
// when it gets larger, each control follows its "anchor" property, a list of
// "stretch-x", "stretch-y", "stretch-xy", "move-x", "move-y" or "move-xy"
// (no anchor: it keeps its place and size).
bool SetupDialogTemplate(int dialogId, QWidget* form);
// Texts set after the template was made get the same room: controls grow as
// above and the form's minimum size with them. Done when the form is shown;
// call it again after changing texts of a visible form.
void FitTemplateToTexts(QWidget* form);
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

// The font the dialogs are drawn in: the desktop's UI font.
QFont DialogFont();

// The templates' geometry is drawn for a design font ("DejaVu Sans
// Condensed" 8 at 96 dpi); this is how much wider and taller the average
// character of font is, as dialog units follow their dialog font.
QSizeF DialogScale(const QFont& font);
// A width given in template pixels (a list column), in the font of widget.
int ScaledWidth(const QWidget* widget, int templatePixels);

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
