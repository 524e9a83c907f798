#pragma once
// "Vyhledání odkazu": the name of a link to go to, chosen from the names of
// all definition links and of the source links that begin with an
// identifier-start character, an operator character or "?" (each once,
// sorted; up to 30 shown), or typed. The text starts empty. The window goes
// to the link found (definitions first, then source links, then
// contributions) or says "Nenalezen!".

#include <QDialog>

#include <string>

class QComboBox;

namespace qx {

class TProjekt;

class TFormVyhledaniOdkazu : public QDialog {
    Q_OBJECT
public:
    static constexpr int kEntries = 30;

    explicit TFormVyhledaniOdkazu(TProjekt& project, QWidget* parent = nullptr);

    QComboBox* Box() const { return box_; }
    // The name entered (Windows-1250).
    std::string Name() const;

private:
    QComboBox* box_;
};

} // namespace qx
