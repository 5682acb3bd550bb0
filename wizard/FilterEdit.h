// A one-line edit that takes only the characters it was told to allow and
// can show a grey cue while it is empty and not being typed into.
#pragma once

#include <QLineEdit>
#include <QSet>

class CFilterEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CFilterEdit(const QString& cue = QString(), bool restoreCue = false,
                         QWidget* parent = nullptr);
    explicit CFilterEdit(QWidget* parent) : CFilterEdit(QString(), false, parent) {}

    void AddChar(QChar ch);
    // Every character from first to last, both included.
    void AddCharRange(QChar first, QChar last);

    // Pasted text is not filtered, so pages check it with this; empty is valid.
    bool IsTextValid() const;

    void SetCueText(const QString& cue);
    QString CueText() const { return m_strCue; }
    // True while the cue stands in for an empty text; with no cue, while empty.
    bool IsShowingCue() const;
    void SetRestoreCue(bool restore) { m_bRestoreCue = restore; }
    bool RestoresCue() const { return m_bRestoreCue; }

    // An empty text brings the cue back when restoring and not focused.
    void SetText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Called for each refused character; beeps.
    virtual void OnRefusedChar(QChar ch);

private:
    bool IsAllowed(QChar ch) const { return m_allowed.contains(ch); }
    void ShowCue(bool show);

    QSet<QChar> m_allowed;
    QString m_strCue;
    bool m_bRestoreCue = false;
    bool m_bCueShown = false;
};
