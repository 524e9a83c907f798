#pragma once
// The alias list "Aliasy": a row for every item instance and every link
// with an alias (TAliasList), sorted by alias, each with its label (alias +
// " :") and an edit field: an item's value text, a link's label. Rows of
// unconnected objects are on a silver ground; the read-only rows cannot be
// edited. "Potvrdit" stores the rows that changed, as one step of the
// project's history: items through their value setter, links through
// relabel or, online, the controller write (posted by the link). A row that
// cannot be stored is reported and the list stays open with the texts as
// entered.

#include "TAliasList.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace qx {

class TSheetEditor;

class TFormSeznamPrezdivek : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGround = 0xC0C0C0; // rows of unconnected objects

    explicit TFormSeznamPrezdivek(TSheetEditor& editor, QWidget* parent = nullptr);
    ~TFormSeznamPrezdivek() override;

    const TAliasList& List() const { return *list_; }
    QLabel* Label(int row) const { return labels_.at(std::size_t(row)); }
    QLineEdit* Edit(int row) const { return edits_.at(std::size_t(row)); }
    int Rows() const { return int(edits_.size()); }

    // Messages (a value that cannot be stored); a message box unless replaced.
    std::function<void(const QString& text)> tell;

    // "Potvrdit": stores the rows; closes when every row was stored.
    void Confirm();

private:
    TSheetEditor& editor_;
    std::unique_ptr<TAliasList> list_;
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> edits_;
};

} // namespace qx
