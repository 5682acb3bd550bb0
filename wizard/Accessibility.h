// What assistive technology is told beyond what Qt's own interfaces say:
// a widget can be given the role it plays (a page, a heading), so that a
// screen reader presents it for what it is.
#pragma once

#include <QAccessible>

class QWidget;

// Gives w the role; call it before anything asks for w's accessible
// interface (before the widget is first shown).
void SetAccessibleRole(QWidget* w, QAccessible::Role role);

// Tells assistive technology that the focus is on w, which Qt does not
// report itself (a part drawn inside another control).
void NotifyAccessibleFocus(QWidget* w);

// While one lives, Qt's focus events do not reach assistive technology
// (everything else does): a focus that is only let go of on the way to
// another control is not announced.
class CAccessibleFocusHold {
public:
    CAccessibleFocusHold();
    ~CAccessibleFocusHold();
    CAccessibleFocusHold(const CAccessibleFocusHold&) = delete;
    CAccessibleFocusHold& operator=(const CAccessibleFocusHold&) = delete;

private:
    QAccessible::UpdateHandler m_previous = nullptr;
    bool m_held = false;
};
