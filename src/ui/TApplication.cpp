#include "TApplication.h"

#include "Cp1250.h"
#include "Error.h"

#include <QMessageBox>
#include <QMetaObject>

#include <exception>
#include <iostream>

namespace qx {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    report = [](const QString& text) { QMessageBox::warning(QApplication::activeWindow(), QString(), text); };
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        escaped(toUnicode(e.message()));
    } catch (const std::exception& e) {
        escaped(QString::fromLocal8Bit(e.what()));
    }
    return true;
}

void TApplication::escaped(const QString& text)
{
    ++escaped_;
    std::cerr << "quorix: " << text.toLocal8Bit().constData() << "\n";
    // Shown after the event that raised it, not inside it.
    QMetaObject::invokeMethod(
        this, [this, text] { if (report) report(text); }, Qt::QueuedConnection);
}

} // namespace qx
