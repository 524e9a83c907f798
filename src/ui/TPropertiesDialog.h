#pragma once
// The element properties dialog: the engine's properties model shown as
// the pages "Vstupy", "Výstupy", "Parametry" (the empty ones left out), a
// row per item with its name, value and alias edits and the "Horní" and
// "Dolní" label choices. "Potvrdit" and Enter apply and close, "Aplikuj"
// applies and stays, "Zrušit" and Esc close without applying. Applying goes
// through the engine, one step of the history.

#include "TElementProperties.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QTabWidget;
class QTableWidget;

namespace qx {

class TGrafPrvek;
class TSheetEditor;

class TPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    TPropertiesDialog(TSheetEditor& editor, TGrafPrvek& element, QWidget* parent = nullptr);
    ~TPropertiesDialog() override;

    // The page's table (nullptr when the page is not shown).
    QTableWidget* Table(TElementProperties::Page page) const { return tables_[page]; }
    QTabWidget* Pages() const { return pages_; }
    // Writes the edits into the model and applies it; the rows are read
    // anew from the element afterwards.
    void Apply();

protected:
    void accept() override;

private:
    void fill();

    TSheetEditor& editor_;
    TGrafPrvek& element_;
    std::unique_ptr<TElementProperties> model_;
    QTabWidget* pages_;
    std::array<QTableWidget*, 3> tables_ {};
    QButtonGroup* upper_;
    QButtonGroup* lower_;
};

} // namespace qx
