#include "wizard/ReportEdit.h"

#include <QEvent>

namespace {

// A caret that the keys move, so the report can be read line by line.
const Qt::TextInteractionFlags kInteraction =
    Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

}  // namespace

CReportEdit::CReportEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Selection by mouse and keys, so Ctrl+A and Ctrl+C work, but no caret
    // edits and no paste.
    setTextInteractionFlags(kInteraction);
    // Tab would otherwise be swallowed and the page could not be left by
    // keyboard.
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    // Qt draws a read-only edit on the base colour with the normal text
    // colour already, so it does not look disabled; no palette is pinned,
    // and a system colour change still reaches it.
}

void CReportEdit::SetText(const QString& text) {
    // Done here rather than left to the document, so Text() and a copy give
    // back "\n" line ends whatever the Qt version does with "\r".
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(normalised);
}

void CReportEdit::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // Made read-only again (a template does it), Qt would take the caret.
    if (event->type() == QEvent::ReadOnlyChange && isReadOnly()) {
        setTextInteractionFlags(kInteraction);
    }
}
