// The About box with and without the maker's web address.
#include "wizard/AboutBox.h"

#include "util/Settings.h"
#include "wizard/DialogTemplate.h"
#include "wizard/HyperLink.h"
#include "wizard/UiServices.h"

#include <QLabel>
#include <QTest>

// Both tests depend on the process-wide CSettings instance, so the address has to be stored before
// the box is built and shown.
class CAboutBoxTest : public QObject {
    Q_OBJECT

private:
    // Every text the box shows.
    static QStringList ShownTexts(const QWidget& box) {
        QStringList texts;
        // findChildren searches the whole tree, so nested labels count too. isVisibleTo leaves out
        // labels that stay hidden inside the shown box.
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&box) && !label->text().isEmpty()) {
                texts << label->text();
            }
        }
        return texts;
    }

private slots:
    // The settings instance outlives each test, so without this reset the address of the link test
    // would carry over into whatever runs next.
    void cleanup() { CSettings::Instance().Set(CSettings::MAKER_URL, ""); }

    void withoutAnAddressNoneIsShown() {
        CRecordingUiServices ui;
        CAboutBox about;
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("About Zuvo Device Setup Wizard"));
        // 181 is the label before the link and 182 the link itself. Both have to exist, yet be
        // hidden and disabled.
        for (int id : {181, 182}) {
            QWidget* control = FindControl(&about, id);
            QVERIFY(control);
            QVERIFY2(!control->isVisible() && !control->isEnabled(), qPrintable(QString::number(id)));
        }
        const QStringList texts = ShownTexts(about);
        QVERIFY(texts.contains(QStringLiteral("Zuvo Device Setup Wizard")));
        // Going through each shown label, not just 182, also catches an address that ends up in
        // some other text.
        for (const QString& text : texts) {
            QVERIFY2(!text.contains(QLatin1String("www")) && !text.contains(QLatin1String("://")) &&
                         text != QLatin1String("Visit us at"),
                     qPrintable(text));
        }
    }

    void theAddressIsALinkThatOpensIt() {
        CSettings::Instance().Set(CSettings::MAKER_URL, "https://www.zuvo.example/");
        CRecordingUiServices ui;
        CAboutBox about;
        about.show();
        auto* link = FindControlAs<CHyperLink>(&about, 182);
        QVERIFY(link && link->isVisible());
        QCOMPARE(link->text(), QStringLiteral("https://www.zuvo.example/"));
        auto* visit = FindControlAs<QLabel>(&about, 181);
        QVERIFY(visit && visit->isVisible());
        QCOMPARE(visit->text(), QStringLiteral("Visit us at"));
        // The recorder was created before the box and collects the addresses to open. Comparing
        // the whole list also fails if one click opens the address twice.
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QCOMPARE(ui.m_urls, QStringList{QStringLiteral("https://www.zuvo.example/")});
    }
};

QTEST_MAIN(CAboutBoxTest)
#include "AboutBoxTest.moc"
