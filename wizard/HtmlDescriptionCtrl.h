// The scenario descriptions: HTML pages from the program's resources with
// their picture and style sheet. Links with the "app:" prefix are not
// followed; they are handed to OnAppLink. The pages follow the palette.
#pragma once

#include "wizard/PaletteTextBrowser.h"

#include <QUrl>

class CHtmlDescriptionCtrl : public CPaletteTextBrowser {
    Q_OBJECT

public:
    static constexpr int BROWSER_ID = 59648;

    explicit CHtmlDescriptionCtrl(QWidget* parent = nullptr);

    // Takes the place, size and id of the placeholder control, which goes.
    bool CreateFromPlaceholder(QWidget* parent, int controlId);
    static CHtmlDescriptionCtrl* CreateFromPlaceholderIn(QWidget* parent, int controlId);

    void Navigate(const QUrl& address);
    // A page of the description resources by its file name ("comvia.htm").
    bool NavigateResource(const QString& name);
    static QUrl ResourceUrl(const QString& name);

    // In this program: the help topic of the scenario on display.
    virtual void OnAppLink(const QString& command);

signals:
    void appLink(const QString& command);

protected:
    // On screens of more than one device pixel per pixel a picture comes from
    // its "NAME@2x" file beside it, where there is one, at the pages' size.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void OnAnchorClicked(const QUrl& url);
    void OnHighlighted(const QUrl& url);
    void SetAnchorHover(const QString& href, bool hover);

    QString m_strHoverHref;
};
