#pragma once
// The controller settings dialog "Nastavení PLC": Loop, Comspeed, Delay,
// PBaddr, StartUp, the identification text and the project identification,
// and "Write to Flash". It opens at once and waits for the controller's
// answer in a busy state; the calls run through TController beside the
// window's event loop.

#include "TPlc.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class TPlcDialog : public QDialog {
    Q_OBJECT
public:
    // Comspeed codes and their captions, by index.
    static constexpr int kComspeeds[] = { 38, 19, 9, 4, 2 };
    static constexpr const char* kComspeedCaptions[] = { "38400", "19200", " 9600", " 4800", " 2400" };

    explicit TPlcDialog(QWidget* parent = nullptr);

    // Waiting for the controller: the fields and the button are disabled.
    void SetBusy(bool busy, const QString& status = {});
    void Show(const TControllerSettings& settings);
    TPlcConfig Config() const;
    QPushButton* WriteButton() const { return write_; }
    QString Status() const;

signals:
    void WriteRequested(const qx::TPlcConfig& config);

private:
    QLineEdit* loop_;
    QComboBox* comspeed_;
    QLineEdit* delay_;
    QLineEdit* pbaddr_;
    QLineEdit* startUp_;
    QLabel* idText_;
    QLabel* projectId_;
    QLabel* status_;
    QPushButton* write_;
};

} // namespace qx
