#pragma once
// "Nastavení tiskárny": the platform's printer dialog for the printer the
// sheets print on. Returns whether the user confirmed it.

class QPrinter;
class QWidget;

namespace qx {

bool showPrinterSetup(QPrinter& printer, QWidget* parent = nullptr);

} // namespace qx
