#pragma once
// The help window: the pages of THelpPages in a text browser, links
// followed within it.

#include <QWidget>

class QTextBrowser;

namespace qx {

class TLibrary;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(const TLibrary& library, QWidget* parent = nullptr);

    void ShowContents();
    // The page of the module with this help keyword (contents when none).
    void ShowKeyword(const QString& keyword);
    QTextBrowser* Browser() const { return browser_; }

private:
    void go(const QString& target);

    const TLibrary& library_;
    QTextBrowser* browser_;
};

} // namespace qx
