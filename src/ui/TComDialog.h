#pragma once
// The port settings dialog ("COM"): the port ("Simulátor", the built-in
// simulated controller, and the serial devices present), speed, parity,
// Timeout, PBDA and PBSA, and whether monitoring reads the whole RAM at
// every poll instead of what the sheet shows. The choice is kept in COMSet of the settings:
// the indices, and the device's name beside its index, since the list of
// devices changes as they come and go.

#include "TController.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qx {

class TSettingsFile;

class TComDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kSection = "COMSet";
    static constexpr const char* kFullPollCaption = "Číst celou RAM";

    // The devices offered after the simulator (the serial ports present).
    static QStringList Devices();
    // The choice stored in COMSet; the simulator with the defaults when none is.
    static TController::TPortChoice Read(const TSettingsFile& settings);
    static void Write(TSettingsFile& settings, const TController::TPortChoice& choice, int index);

    TComDialog(const TController::TPortChoice& choice, QWidget* parent = nullptr);

    TController::TPortChoice Choice() const;
    // The index of the chosen port in the list.
    int PortIndex() const;
    QComboBox* PortBox() const { return port_; }
    QCheckBox* FullPollBox() const { return fullPoll_; }

private:
    QComboBox* port_;
    QComboBox* speed_;
    QComboBox* parity_;
    QLineEdit* timeout_;
    QLineEdit* pbda_;
    QLineEdit* pbsa_;
    QCheckBox* fullPoll_;
};

} // namespace qx
