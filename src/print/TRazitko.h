#pragma once
// The title block dialog "Razítko": the current sheet's title, author,
// document number and revision. Every change of an edit goes into the sheet
// at once through its setters; closing asks for the sheet to be repainted.
// Without a sheet the edits are disabled and nothing happens.

#include <QDialog>

class QLineEdit;

namespace qx {

class TSchema;

class TRazitko : public QDialog {
    Q_OBJECT
public:
    explicit TRazitko(TSchema* sheet, QWidget* parent = nullptr);

    void done(int result) override;

    QLineEdit* title;
    QLineEdit* author;
    QLineEdit* docnum;
    QLineEdit* revision;

private:
    TSchema* sheet_;
};

} // namespace qx
