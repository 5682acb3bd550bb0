/*
 * Shows help pages from the resources in a single non-modal window that later requests reuse.
 * ShowTopic creates the window when there is none and hands the topic to Show, which falls back to
 * the index page if the topic has no page. Links and buttons all drive the browser, whose history
 * signals switch Back and Forward on and off.
 */
#include "wizard/HelpWindow.h"

#include "util/StringTable.h"
#include "wizard/PaletteTextBrowser.h"

#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const int IDS_PRODUCT = 10;

// Becomes null by itself when the window is deleted on close, which tells ShowTopic to create a
// new one.
QPointer<CHelpWindow> g_window;

}  // namespace

CHelpWindow::CHelpWindow(QWidget* parent)
    : QDialog(parent), m_pBrowser(new CPaletteTextBrowser(this)) {
    setWindowTitle(QString::fromStdString(LoadString(IDS_PRODUCT)) + QStringLiteral(" Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(640, 560);

    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    m_pBack = new QPushButton(QStringLiteral("< &Back"), this);
    m_pForward = new QPushButton(QStringLiteral("&Forward >"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_pBack);
    buttons->addWidget(m_pForward);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_pBrowser);

    // Help pages link to each other; anything else stays out of this window.
    m_pBrowser->setOpenLinks(false);
    connect(m_pBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // Relative links are resolved against the current page: "12.html" on qrc:/help/index.html
        // opens qrc:/help/12.html. Links with another scheme do nothing.
        if (url.scheme() == QLatin1String("qrc") || url.isRelative()) {
            m_pBrowser->setSource(m_pBrowser->source().resolved(url));
        }
    });
    m_pBack->setEnabled(false);
    m_pForward->setEnabled(false);
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, m_pBack, &QPushButton::setEnabled);
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, m_pForward, &QPushButton::setEnabled);
    connect(m_pBack, &QPushButton::clicked, m_pBrowser, &QTextBrowser::backward);
    connect(m_pForward, &QPushButton::clicked, m_pBrowser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this,
            [this] { m_pBrowser->setSource(QUrl(QStringLiteral("qrc:/help/index.html"))); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

QUrl CHelpWindow::TopicUrl(int topic) {
    return QUrl(QStringLiteral("qrc:/help/%1.html").arg(topic));
}

bool CHelpWindow::HasTopic(int topic) {
    // The same resource as in TopicUrl, but QFile wants the ":/" form where the browser takes a
    // "qrc:" address.
    return QFile::exists(QStringLiteral(":/help/%1.html").arg(topic));
}

void CHelpWindow::Show(int topic) {
    m_pBrowser->setSource(HasTopic(topic) ? TopicUrl(topic)
                                          : QUrl(QStringLiteral("qrc:/help/index.html")));
}

void CHelpWindow::ShowTopic(QWidget* parent, int topic) {
    if (!g_window) {
        // The caller's top-level window becomes the owner and takes the help window down with it.
        // While the window exists, the parent of later calls is ignored.
        g_window = new CHelpWindow(parent ? parent->window() : nullptr);
    }
    g_window->Show(topic);
    // All three are needed, as the window may already be open behind others.
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}
