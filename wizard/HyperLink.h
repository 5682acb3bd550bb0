// A text that looks and behaves like a link; a click is handed to whoever
// owns the dialog through linkClicked.
#pragma once

#include <QColor>
#include <QLabel>

#include <string>

class CHyperLink : public QLabel {
    Q_OBJECT

public:
    // Settings keys of the link colours, each "R,G,B".
    static constexpr const char* COLOR_LINK_KEY = "link.anchor_color";
    static constexpr const char* COLOR_HOVER_KEY = "link.anchor_color_hover";
    static constexpr int SETTING_MAX_LENGTH = 80;

    explicit CHyperLink(QWidget* parent = nullptr);
    explicit CHyperLink(const QString& text, QWidget* parent = nullptr);

    void SetText(const QString& text);
    void SetNotifyParent(bool notify) { m_bNotifyParent = notify; }
    bool NotifiesParent() const { return m_bNotifyParent; }

    bool IsHover() const { return m_bHover; }
    // The settings' colours where they name one; otherwise the palette's
    // link colour, and red (lighter on a dark background) for the hover.
    QColor LinkColor() const;
    QColor HoverColor() const;
    // The colour the text is drawn in now.
    QColor TextColor() const { return m_bHover ? HoverColor() : LinkColor(); }

    // "R,G,B" with exactly two commas and three decimal numbers 0-255;
    // anything else gives fallback.
    static QColor ParseColor(const std::string& text, const QColor& fallback);

signals:
    // The control id (dynamic property "controlId", else -1).
    void linkClicked(int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class CHyperLinkAccessible;

    void SetHover(bool hover);
    void Activate();

    bool m_bNotifyParent = false;
    bool m_bHover = false;
    bool m_bPressed = false;
    // Invalid unless the settings name the colour.
    QColor m_colorLink;
    QColor m_colorHover;
};
