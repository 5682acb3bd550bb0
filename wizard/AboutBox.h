// The About box: product name, version, copyright and the maker's address.
#pragma once

#include <QDialog>

class CHyperLink;

class CAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit CAboutBox(QWidget* parent = nullptr);

    QString GetVersionText() const { return m_strVersion; }

private:
    void OnLink();

    CHyperLink* m_linkWeb = nullptr;
    QString m_strVersion;
};
