#pragma once
// The page layout dialog "Rozložení": margins, the four page sizes and the
// company logo of the title block. It starts from the project's page setup
// (which the settings file's PrintSet filled at start). Applying takes the
// margins, the page size and the logo's file name into the project; closing
// with OK applies, writes PrintSet into the settings and tells every sheet
// to update its page. The caller saves the settings file.

#include <QDialog>
#include <QImage>

#include <array>
#include <string>

class QLabel;
class QRadioButton;
class QSpinBox;

namespace qx {

class TProjekt;
class TSettingsFile;

class TRozlozeni : public QDialog {
    Q_OBJECT
public:
    TRozlozeni(TProjekt& project, TSettingsFile& settings, QWidget* parent = nullptr);

    // Takes the values into the project.
    void Apply();
    // The logo file was chosen ("Firemní logo"): loads the picture when the
    // file exists and applies.
    void ChooseLogo(const std::string& fileName);

    void accept() override;

    // The fields, for the window's tests.
    QSpinBox* left;
    QSpinBox* right;
    QSpinBox* top;
    QSpinBox* bottom;
    std::array<QRadioButton*, 4> sizes;
    QLabel* logoPicture;

private:
    void pickLogo();

    TProjekt& project_;
    TSettingsFile& settings_;
    std::string logoFile_;
    QImage logo_;
};

} // namespace qx
