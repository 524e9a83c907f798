#pragma once
// The program's application object. An error that escapes an event handler
// (an engine call raising qx::Error where no one expected it) must not end
// the program and lose the user's work: it is shown as a message once the
// event has been left, and the program goes on.

#include <QApplication>

#include <functional>

namespace qx {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // How an escaped error is shown (a message box by default); text is
    // already Unicode. Tests replace it.
    std::function<void(const QString& text)> report;
    int escapedErrors() const { return escaped_; }

private:
    void escaped(const QString& text);

    int escaped_ = 0;
};

} // namespace qx
