// An IPv4 address field: four small edits behind one frame, one tab stop.
#pragma once

#include <QWidget>

#include <array>

#include "util/IpAddress.h"

class QLabel;
class QLineEdit;
class QKeyEvent;
class CIpAddressPart;

class CIpAddressEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr int PART_COUNT = 4;

    explicit CIpAddressEdit(QWidget* parent = nullptr);
    ~CIpAddressEdit() override;

    bool IsBlank() const { return FilledPartCount() == 0; }
    // Parts holding at least one digit.
    int FilledPartCount() const;
    bool IsComplete() const { return FilledPartCount() == PART_COUNT; }

    // Blank parts read as 0.
    CIpAddress GetAddress() const;
    void SetAddress(const CIpAddress& address);
    void ClearAddress();

    // A negative value blanks the part; others are kept within 0-255.
    void SetPart(int index, int value);
    // -1 for a blank part or an index out of range.
    int Part(int index) const;

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    // The edit of one part, for focus checks and accessibility.
    QLineEdit* PartEdit(int index) const;

    // What assistive technology calls the field ("Subnet Mask"); each part
    // is then "Subnet Mask, part 1 of 4" and so on.
    void SetFieldName(const QString& name);
    QString FieldName() const { return m_strFieldName; }
    static QString DefaultFieldName();

signals:
    // The contents changed, by the user or through the functions above.
    void changed();
    // The focus came into the field from elsewhere.
    void focusEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class CIpAddressPart;

    // Keys the part edits hand over first; true when taken.
    bool HandlePartKey(int index, QKeyEvent* event);
    void OnPartEdited(int index);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void Paste(int index);
    void MoveTo(int index, int cursor, bool selectAll = false);
    int FocusedPart() const;
    std::array<QString, PART_COUNT> Texts() const;
    void SetTexts(const std::array<QString, PART_COUNT>& texts);
    void UpdateMargins();

    std::array<CIpAddressPart*, PART_COUNT> m_parts{};
    std::array<QLabel*, PART_COUNT - 1> m_dots{};
    QString m_strFieldName;
    bool m_readOnly = false;
    bool m_hasFocus = false;
};
