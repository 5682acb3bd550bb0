#include "wizard/FilterEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

// The cue is drawn as the placeholder, never put into the text: the text a
// page reads is then always what the person typed, and typing the cue's own
// words is not mistaken for an empty field. The placeholder is only set
// while the cue is meant to show, since Qt would also draw it with the focus.

CFilterEdit::CFilterEdit(const QString& cue, bool restoreCue, QWidget* parent)
    : QLineEdit(parent), m_strCue(cue), m_bRestoreCue(restoreCue) {
    ShowCue(true);
}

void CFilterEdit::AddChar(QChar ch) {
    m_allowed.insert(ch);
}

void CFilterEdit::AddCharRange(QChar first, QChar last) {
    for (char16_t c = first.unicode(); c <= last.unicode(); ++c) {
        m_allowed.insert(QChar(c));
        if (c == 0xFFFF) {
            break;
        }
    }
}

bool CFilterEdit::IsTextValid() const {
    const QString current = text();
    for (QChar ch : current) {
        if (!IsAllowed(ch)) {
            return false;
        }
    }
    return true;
}

void CFilterEdit::SetCueText(const QString& cue) {
    m_strCue = cue;
    // The cue takes the place of whatever was typed.
    clear();
    ShowCue(true);
}

bool CFilterEdit::IsShowingCue() const {
    if (!text().isEmpty()) {
        return false;
    }
    return m_strCue.isEmpty() || m_bCueShown;
}

void CFilterEdit::SetText(const QString& text) {
    setText(text);
    if (text.isEmpty() && m_bRestoreCue && !hasFocus()) {
        ShowCue(true);
    } else if (!text.isEmpty()) {
        ShowCue(false);
    }
}

void CFilterEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Keys without a printable character (arrows, Delete, Backspace, Enter)
    // and shortcuts with Ctrl (paste among them) are not filtered.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    bool printable = !typed.isEmpty();
    for (QChar ch : typed) {
        if (!ch.isPrint()) {
            printable = false;
        }
    }
    if (printable && !ctrl) {
        for (QChar ch : typed) {
            if (!IsAllowed(ch)) {
                OnRefusedChar(ch);
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CFilterEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Composed input is typing too.
    for (QChar ch : event->commitString()) {
        if (!IsAllowed(ch)) {
            OnRefusedChar(ch);
            QInputMethodEvent dropped(event->preeditString(), event->attributes());
            QLineEdit::inputMethodEvent(&dropped);
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

void CFilterEdit::focusInEvent(QFocusEvent* event) {
    ShowCue(false);
    QLineEdit::focusInEvent(event);
}

void CFilterEdit::focusOutEvent(QFocusEvent* event) {
    if (m_bRestoreCue && text().isEmpty()) {
        ShowCue(true);
    }
    QLineEdit::focusOutEvent(event);
}

void CFilterEdit::OnRefusedChar(QChar) {
    QApplication::beep();
}

void CFilterEdit::ShowCue(bool show) {
    m_bCueShown = show && !m_strCue.isEmpty();
    setPlaceholderText(m_bCueShown ? m_strCue : QString());
}
