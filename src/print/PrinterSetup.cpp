/*
 * Runs the platform's print dialog modally on the given printer and reports whether it was
 * accepted.
 */
#include "PrinterSetup.h"

#include <QPrintDialog>
#include <QPrinter>

namespace qx {

bool showPrinterSetup(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QString::fromUtf8("Nastavení tiskárny"));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qx
