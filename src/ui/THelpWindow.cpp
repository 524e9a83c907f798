/*
 * Shows the help as a top-level window around a text browser, and every page comes from
 * THelpPages::Resolve. Clicked links are caught and fed back through go, so "help:" targets
 * resolve against the library.
 */
#include "THelpWindow.h"

#include "THelpPages.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace qx {

THelpWindow::THelpWindow(const TLibrary& library, QWidget* parent)
    : QWidget(parent, Qt::Window), library_(library)
{
    setWindowTitle(QStringLiteral("Nápověda"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    // Left on, the browser would try to load the "help:" URL itself instead of emitting
    // anchorClicked.
    browser_->setOpenLinks(false);
    layout->addWidget(browser_);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { go(url.toString()); });
    resize(640, 520);
}

// An empty target carries no "help:" prefix, so Resolve returns the contents page.
void THelpWindow::ShowContents() { go(QString()); }

void THelpWindow::ShowKeyword(const QString& keyword)
{
    go(QString::fromLatin1(THelpPages::kScheme) + QLatin1Char(':') + keyword);
}

void THelpWindow::go(const QString& target) { browser_->setHtml(THelpPages::Resolve(library_, target)); }

} // namespace qx
