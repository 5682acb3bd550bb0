/*
 * Builds one IPv4 entry from four line edits inside a single painted frame. A key goes first from
 * the part edit to HandlePartKey; what that leaves is edited normally and returns through
 * textEdited to OnPartEdited, which cleans the text and may move the focus on. Setters and the
 * paste of a whole address go through SetTexts instead, which writes all four parts and emits
 * changed() once. Setting text from code does not raise textEdited, so the two paths do not feed
 * each other. Focus lies in the parts, so the field follows it through the application's
 * focusChanged signal.
 */
#include "wizard/IpAddressEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

constexpr int IPEDIT_MAX_DIGITS = 3;
constexpr int IPEDIT_MAX_VALUE = 255;

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool IsAsciiDigit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

// "a.b.c.d", each part one to three digits and at most 255; nothing else.
bool ParseDotted(const QString& text, std::array<QString, CIpAddressEdit::PART_COUNT>& parts) {
    // split keeps empty pieces: "1..2.3" gives four items and fails on the blank one below, while
    // "1.2.3.4." gives five and fails on the count.
    const QStringList items = text.split(QLatin1Char('.'));
    if (items.size() != CIpAddressEdit::PART_COUNT) {
        return false;
    }
    for (int i = 0; i < CIpAddressEdit::PART_COUNT; ++i) {
        const QString& item = items[i];
        // The length is tested before toInt, so the number is at most 999 and cannot overflow.
        if (item.isEmpty() || item.size() > IPEDIT_MAX_DIGITS ||
            !std::all_of(item.begin(), item.end(), IsAsciiDigit) ||
            item.toInt() > IPEDIT_MAX_VALUE) {
            return false;
        }
        // The round trip through a number drops leading zeros, read as decimal: "010" becomes
        // "10". Parts before a bad one are already written when false is returned, so the caller
        // must use the array only on true.
        parts[static_cast<size_t>(i)] = QString::number(item.toInt());
    }
    return true;
}

}  // namespace

// One part: a frameless edit as wide as three digits; the field sees its keys first.
class CIpAddressPart : public QLineEdit {
public:
    CIpAddressPart(CIpAddressEdit* owner, int index) : QLineEdit(owner), m_owner(owner), m_index(index) {
        setFrame(false);
        setAlignment(Qt::AlignCenter);
        setMaxLength(IPEDIT_MAX_DIGITS);
        setInputMethodHints(Qt::ImhDigitsOnly);
        // Dropped text could be anything; paste has its own path.
        setAcceptDrops(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Both hints give the same width, so the layout can widen a part but does not squeeze it below
    // its digits.
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // Three digits plus room for the cursor and the edit's own margins.
        const int width = fm.horizontalAdvance(QStringLiteral("0000"));
        return {width, QLineEdit::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // When the field takes the key, the line edit never sees it; the event stays accepted, so it
    // does not travel on to the dialog either.
    void keyPressEvent(QKeyEvent* event) override {
        if (!m_owner->HandlePartKey(m_index, event)) {
            QLineEdit::keyPressEvent(event);
        }
    }

    // Qt's own menu pastes straight into the part; this one pastes like Ctrl+V, so a whole
    // address fills the field. Texts in QLineEdit's context reuse Qt's translations.
    void contextMenuEvent(QContextMenuEvent* event) override {
        // popup() below returns at once, so the menu has to outlive this function; it deletes
        // itself on closing. Which entries are enabled is decided here, when it opens.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const bool editable = !isReadOnly();
        const bool selection = hasSelectedText();
        // The key sequence after the tab is only shown beside the text; no shortcut is registered.
        // The menu is the context of each connection, so the connections end with it.
        auto add = [menu](const QString& text, QKeySequence::StandardKey key, const char* name,
                          bool enabled, auto&& slot) {
            QAction* action = menu->addAction(
                text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText));
            action->setObjectName(QLatin1String(name));
            action->setEnabled(enabled);
            connect(action, &QAction::triggered, menu, slot);
        };
        add(QLineEdit::tr("&Undo"), QKeySequence::Undo, "edit-undo", editable && isUndoAvailable(),
            [this] { undo(); });
        add(QLineEdit::tr("&Redo"), QKeySequence::Redo, "edit-redo", editable && isRedoAvailable(),
            [this] { redo(); });
        menu->addSeparator();
        add(QLineEdit::tr("Cu&t"), QKeySequence::Cut, "edit-cut", editable && selection,
            [this] { cut(); });
        add(QLineEdit::tr("&Copy"), QKeySequence::Copy, "edit-copy", selection, [this] { copy(); });
        add(QLineEdit::tr("&Paste"), QKeySequence::Paste, "edit-paste",
            editable && !QApplication::clipboard()->text().isEmpty(),
            [owner = m_owner, index = m_index] { owner->Paste(index); });
        add(QLineEdit::tr("Delete"), QKeySequence::Delete, "edit-delete", editable && selection,
            [this] { del(); });
        menu->addSeparator();
        add(QLineEdit::tr("Select All"), QKeySequence::SelectAll, "select-all", !text().isEmpty(),
            [this] { selectAll(); });
        menu->popup(event->globalPos());
    }

private:
    CIpAddressEdit* m_owner;
    int m_index;
};

// The layout and the parts must exist before SetFieldName and UpdateMargins run, because those use
// them without a null check.
CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    for (int i = 0; i < PART_COUNT; ++i) {
        auto* part = new CIpAddressPart(this, i);
        m_parts[static_cast<size_t>(i)] = part;
        // Only the first part is in the tab chain: the field is one tab stop.
        part->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        layout->addWidget(part, 1);
        // textEdited rather than textChanged: it stays quiet on setText, so OnPartEdited can
        // correct a part without calling itself again.
        connect(part, &QLineEdit::textEdited, this, [this, i] { OnPartEdited(i); });
        if (i + 1 < PART_COUNT) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            // The dots sit on the edit's base colour, so they take its text colour.
            dot->setForegroundRole(QPalette::Text);
            // Filled like the part edits beside it, so that the frame's inner
            // shade does not show through above the dots only.
            dot->setBackgroundRole(QPalette::Base);
            dot->setAutoFillBackground(true);
            dot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            m_dots[static_cast<size_t>(i)] = dot;
            layout->addWidget(dot);
        }
    }
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the field as a whole lands in the first part.
    setFocusProxy(m_parts[0]);
    SetFieldName(DefaultFieldName());
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    UpdateMargins();
    connect(qApp, &QApplication::focusChanged, this, &CIpAddressEdit::OnFocusChanged);
}

CIpAddressEdit::~CIpAddressEdit() {
    // The base destructor moves the focus away from the parts; by then this
    // object is only a QWidget and must no longer hear of it.
    disconnect(qApp, &QApplication::focusChanged, this, &CIpAddressEdit::OnFocusChanged);
}

int CIpAddressEdit::FilledPartCount() const {
    return static_cast<int>(std::count_if(m_parts.begin(), m_parts.end(),
                                          [](const QLineEdit* part) { return !part->text().isEmpty(); }));
}

CIpAddress CIpAddressEdit::GetAddress() const {
    std::array<uint8_t, PART_COUNT> octets{};
    for (int i = 0; i < PART_COUNT; ++i) {
        // Part gives -1 for a blank, which the cast alone would turn into 255. With max, 10,
        // blank, 0, 1 reads as 10.0.0.1.
        octets[static_cast<size_t>(i)] = static_cast<uint8_t>(std::max(Part(i), 0));
    }
    return CIpAddress(octets[0], octets[1], octets[2], octets[3]);
}

void CIpAddressEdit::SetAddress(const CIpAddress& address) {
    std::array<QString, PART_COUNT> texts;
    for (int i = 0; i < PART_COUNT; ++i) {
        texts[static_cast<size_t>(i)] = QString::number(address.Octet(i));
    }
    SetTexts(texts);
}

// Four null strings compare equal to empty ones, so clearing a blank field emits nothing.
void CIpAddressEdit::ClearAddress() { SetTexts({}); }

// Changes one entry in a copy of all four texts, so the rules of SetTexts hold here too.
// SetPart(1, 300) stores "255", SetPart(1, -1) blanks the part, and an index out of range is
// ignored.
void CIpAddressEdit::SetPart(int index, int value) {
    if (index < 0 || index >= PART_COUNT) {
        return;
    }
    auto texts = Texts();
    texts[static_cast<size_t>(index)] =
        value < 0 ? QString() : QString::number(std::min(value, IPEDIT_MAX_VALUE));
    SetTexts(texts);
}

int CIpAddressEdit::Part(int index) const {
    if (index < 0 || index >= PART_COUNT) {
        return -1;
    }
    const QString text = m_parts[static_cast<size_t>(index)]->text();
    // A part has room for 999 until OnPartEdited has clamped it, hence the upper limit here as
    // well.
    return text.isEmpty() ? -1 : std::min(text.toInt(), IPEDIT_MAX_VALUE);
}

void CIpAddressEdit::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    for (QLineEdit* part : m_parts) {
        part->setReadOnly(readOnly);
    }
    // The frame is painted with the read-only state, so it has to be redrawn.
    update();
}

QLineEdit* CIpAddressEdit::PartEdit(int index) const {
    return index >= 0 && index < PART_COUNT ? m_parts[static_cast<size_t>(index)] : nullptr;
}

QString CIpAddressEdit::DefaultFieldName() {
    return tr("IP address");
}

// An empty name brings back the default. The parts are numbered from 1 in their spoken names.
void CIpAddressEdit::SetFieldName(const QString& name) {
    m_strFieldName = name.isEmpty() ? DefaultFieldName() : name;
    setAccessibleName(m_strFieldName);
    for (int i = 0; i < PART_COUNT; ++i) {
        m_parts[static_cast<size_t>(i)]->setAccessibleName(
            tr("%1, part %2 of %3").arg(m_strFieldName).arg(i + 1).arg(PART_COUNT));
    }
}

std::array<QString, CIpAddressEdit::PART_COUNT> CIpAddressEdit::Texts() const {
    std::array<QString, PART_COUNT> texts;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        texts[i] = m_parts[i]->text();
    }
    return texts;
}

// One changed() per call, and none when nothing differs.
void CIpAddressEdit::SetTexts(const std::array<QString, PART_COUNT>& texts) {
    // Texts are compared, not numbers: "010" against "10" is a change.
    if (texts == Texts()) {
        return;
    }
    // All four parts are written before the signal, so a listener to changed() never reads a
    // half-replaced address.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        m_parts[i]->setText(texts[i]);
    }
    emit changed();
}

// Runs after each user edit of a part: keep the digits, clamp, write back if needed, report, then
// perhaps move on. Typing "256" leaves "255", beeps and goes to the next part.
void CIpAddressEdit::OnPartEdited(int index) {
    QLineEdit* part = m_parts[static_cast<size_t>(index)];
    const QString typed = part->text();
    // Keys are filtered already; this catches input methods, undo and middle-click paste.
    QString digits;
    for (QChar ch : typed) {
        if (IsAsciiDigit(ch) && digits.size() < IPEDIT_MAX_DIGITS) {
            digits += ch;
        }
    }
    bool clamped = false;
    if (!digits.isEmpty() && digits.toInt() > IPEDIT_MAX_VALUE) {
        digits = QString::number(IPEDIT_MAX_VALUE);
        clamped = true;
    }
    // setText puts the cursor at the end and clears the undo history, so it is called only when
    // the text really differs, and the cursor is put back as far as the new length allows.
    if (digits != typed) {
        const int cursor = part->cursorPosition();
        part->setText(digits);
        part->setCursorPosition(std::min(cursor, static_cast<int>(digits.size())));
    }
    if (clamped) {
        QApplication::beep();
    }
    emit changed();
    // Moves on only when the third digit was entered at the end of the part; an edit in the middle
    // of "123" stays where it is. The focus is tested after changed(), so a listener that moved it
    // elsewhere is not overruled. The next part is selected whole, ready to be overtyped.
    if (index + 1 < PART_COUNT && part->hasFocus() && digits.size() == IPEDIT_MAX_DIGITS &&
        part->cursorPosition() == IPEDIT_MAX_DIGITS && !part->hasSelectedText()) {
        MoveTo(index + 1, 0, true);
    }
}

// True means the key is used up, even if nothing happened; false leaves it to the line edit. Paste
// is tested first because its Ctrl+V would otherwise reach the edit's own paste.
bool CIpAddressEdit::HandlePartKey(int index, QKeyEvent* event) {
    QLineEdit* part = m_parts[static_cast<size_t>(index)];
    if (event->matches(QKeySequence::Paste)) {
        Paste(index);
        return true;
    }
    // Keys on the number pad carry an extra modifier; without this, its arrows, Home and End would
    // not count as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const int length = static_cast<int>(part->text().size());
    const int cursor = part->cursorPosition();
    const bool selection = part->hasSelectedText();
    const bool first = index == 0;
    const bool last = index + 1 == PART_COUNT;

    // A dot in a blank part is swallowed without moving. That lets "192.168" be typed into an
    // empty field: the third digit has already moved on, and the dot then arrives in the blank
    // second part.
    if (event->text() == QLatin1String(".")) {
        if (length > 0 && !last) {
            MoveTo(index + 1, 0, true);
        }
        return true;
    }
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Left:
            // At the start of a part both keys step to the end of the one before; Backspace
            // deletes nothing on that step. With a selection the line edit handles the key, so the
            // selected digits are what Backspace removes.
            if (cursor == 0 && !selection && !first) {
                MoveTo(index - 1, -1);
                return true;
            }
            return false;
        case Qt::Key_Right:
            if (cursor == length && !selection && !last) {
                MoveTo(index + 1, 0);
                return true;
            }
            return false;
        // Home and End span the whole field. With Shift they are not plain and keep their
        // selecting role inside one part.
        case Qt::Key_Home:
            MoveTo(0, 0);
            return true;
        case Qt::Key_End:
            MoveTo(PART_COUNT - 1, -1);
            return true;
        default:
            break;
        }
    }
    // Any other character that would be typed is not part of an address.
    const QString text = event->text();
    // Ctrl, Alt and Meta combinations pass through so that copy or select-all still work. Tab,
    // Enter and the like are not printable and pass as well; a plain letter is swallowed here.
    const bool command = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !text.isEmpty() && text.at(0).isPrint() && !IsAsciiDigit(text.at(0))) {
        return true;
    }
    return false;
}

// Shared by the paste key and the context menu. A whole address replaces all parts whichever one
// had the focus; one to three digits are inserted at the cursor of the given part, replacing its
// selection; other text only beeps. Surrounding blanks and line ends are trimmed first.
void CIpAddressEdit::Paste(int index) {
    if (m_readOnly) {
        return;
    }
    const QString text = QApplication::clipboard()->text().trimmed();
    std::array<QString, PART_COUNT> parts;
    if (ParseDotted(text, parts)) {
        SetTexts(parts);
        MoveTo(PART_COUNT - 1, -1);
    } else if (!text.isEmpty() && text.size() <= IPEDIT_MAX_DIGITS &&
               std::all_of(text.begin(), text.end(), IsAsciiDigit)) {
        // Digits alone go into the part like typing them.
        m_parts[static_cast<size_t>(index)]->insert(text);
    } else {
        QApplication::beep();
    }
}

// A negative cursor means the end of the text. The neutral focus reason keeps the line edit from
// selecting everything by itself, as it does on Tab, so the selection is decided here.
void CIpAddressEdit::MoveTo(int index, int cursor, bool selectAll) {
    QLineEdit* part = m_parts[static_cast<size_t>(index)];
    part->setFocus(Qt::OtherFocusReason);
    if (selectAll) {
        part->selectAll();
    } else {
        part->deselect();
        part->setCursorPosition(cursor < 0 ? static_cast<int>(part->text().size()) : cursor);
    }
}

int CIpAddressEdit::FocusedPart() const {
    for (int i = 0; i < PART_COUNT; ++i) {
        if (m_parts[static_cast<size_t>(i)]->hasFocus()) {
            return i;
        }
    }
    return -1;
}

void CIpAddressEdit::OnFocusChanged(QWidget* /*old*/, QWidget* now) {
    // No focus widget at all counts as outside. A move from one part to another is inside before
    // and after, so it returns early and focusEntered is not repeated.
    const bool inside = now != nullptr && (now == this || isAncestorOf(now));
    if (inside == m_hasFocus) {
        return;
    }
    m_hasFocus = inside;
    update();
    if (inside) {
        emit focusEntered();
    }
}

// The part edits pass their Tab handling up to this parent. The test skips both the first part and
// -1, the answer when no part has the focus.
bool CIpAddressEdit::focusNextPrevChild(bool next) {
    // Backwards from a later part would stop at the first one; start from there instead.
    if (!next && FocusedPart() > 0) {
        m_parts[0]->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::focusNextPrevChild(next);
}

void CIpAddressEdit::paintEvent(QPaintEvent* /*event*/) {
    // The frame and base of a line edit, drawn once around all four parts.
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.features = QStyleOptionFrame::None;
    option.state |= QStyle::State_Sunken;
    // Taken from m_hasFocus so that the frame shows focus for whichever of the four parts holds
    // it.
    option.state.setFlag(QStyle::State_HasFocus, m_hasFocus);
    option.state.setFlag(QStyle::State_ReadOnly, m_readOnly);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void CIpAddressEdit::changeEvent(QEvent* event) {
    // The frame width comes from the style, so the margins must follow a change of style.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        UpdateMargins();
    }
    QWidget::changeEvent(event);
}

void CIpAddressEdit::UpdateMargins() {
    // The same metric as the line width in paintEvent, which keeps the parts just inside the
    // painted frame.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    layout()->setContentsMargins(frame, frame, frame, frame);
}
