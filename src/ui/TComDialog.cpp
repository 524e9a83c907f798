/*
 * Reads, shows and stores the serial link's settings for the controller. Read turns the COMSet
 * section into a port choice with every index and number clamped to its range. The constructor
 * shows such a choice in the dialog's fields, and Choice reads the fields back under the same
 * ranges and defaults. Write stores the result together with the index in the port list.
 */
#include "TComDialog.h"

#include "Cp1250.h"
#include "TSettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QSerialPortInfo>

#include <algorithm>

namespace qx {

QStringList TComDialog::Devices()
{
    // The system location of each serial port present, sorted, so the list's order does not follow
    // the order in which the system reports the ports.
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    devices.sort();
    return devices;
}

TController::TPortChoice TComDialog::Read(const TSettingsFile& settings)
{
    TController::TPortChoice choice;
    // Without the section the default choice stands: the simulator, the last speed, no parity, 500
    // ms, PBDA 1 and PBSA 100.
    if (!settings.HasSection(kSection))
        return choice;
    choice.device = toUtf8(settings.ReadString(kSection, "Device", fromUtf8(choice.device)));
    // The bounds match the five speeds and three parities, so a stored Speed of 7 becomes 4, that
    // is 38400.
    choice.speed = std::clamp(settings.ReadInteger(kSection, "Speed", choice.speed), 0, 4);
    choice.parity = std::clamp(settings.ReadInteger(kSection, "Parity", choice.parity), 0, 2);
    choice.timeoutMs = std::clamp(settings.ReadInteger(kSection, "Timeout", 500), 1, 60000);
    choice.pbda = std::clamp(settings.ReadInteger(kSection, "PBDA", 1), 0, 126);
    choice.pbsa = std::clamp(settings.ReadInteger(kSection, "PBSA", 100), 0, 126);
    choice.fullPoll = settings.ReadBool(kSection, "FullPoll", false);
    return choice;
}

void TComDialog::Write(TSettingsFile& settings, const TController::TPortChoice& choice, int index)
{
    // The index is stored beside the device name, since the same index may name another device
    // once ports come or go.
    settings.WriteInteger(kSection, "COM", index);
    settings.WriteString(kSection, "Device", fromUtf8(choice.device));
    settings.WriteInteger(kSection, "Speed", choice.speed);
    settings.WriteInteger(kSection, "Parity", choice.parity);
    settings.WriteInteger(kSection, "Timeout", choice.timeoutMs);
    settings.WriteInteger(kSection, "PBDA", choice.pbda);
    settings.WriteInteger(kSection, "PBSA", choice.pbsa);
    settings.WriteBool(kSection, "FullPoll", choice.fullPoll);
}

TComDialog::TComDialog(const TController::TPortChoice& choice, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("COM"));
    auto* form = new QFormLayout(this);
    port_ = new QComboBox(this);
    // The simulator is always at index 0, and the serial devices follow it.
    port_->addItem(QString::fromUtf8(TBuiltInSimulator::kPortName));
    port_->addItems(Devices());
    const QString device = QString::fromStdString(choice.device);
    // When the device is the simulator's name it is already found at index 0.
    if (port_->findText(device) < 0)
        port_->addItem(device); // kept while it is absent
    port_->setCurrentIndex(port_->findText(device));
    form->addRow(QStringLiteral("Port"), port_);

    speed_ = new QComboBox(this);
    for (int speed : TController::kSpeeds)
        speed_->addItem(QString::number(speed));
    speed_->setCurrentIndex(std::clamp(choice.speed, 0, 4));
    form->addRow(QStringLiteral("Speed"), speed_);

    parity_ = new QComboBox(this);
    for (const char* parity : TController::kParities)
        parity_->addItem(QString::fromLatin1(parity));
    parity_->setCurrentIndex(std::clamp(choice.parity, 0, 2));
    form->addRow(QStringLiteral("Parity"), parity_);

    auto number = [this](int value, int low, int high) {
        auto* edit = new QLineEdit(QString::number(value), this);
        edit->setValidator(new QIntValidator(low, high, edit));
        return edit;
    };
    timeout_ = number(choice.timeoutMs, 1, 60000);
    pbda_ = number(choice.pbda, 0, 126);
    pbsa_ = number(choice.pbsa, 0, 126);
    form->addRow(QStringLiteral("Timeout"), timeout_);
    form->addRow(QStringLiteral("PBDA"), pbda_);
    form->addRow(QStringLiteral("PBSA"), pbsa_);
    fullPoll_ = new QCheckBox(QString::fromUtf8(kFullPollCaption), this);
    fullPoll_->setChecked(choice.fullPoll);
    form->addRow(fullPoll_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

TController::TPortChoice TComDialog::Choice() const
{
    TController::TPortChoice choice;
    choice.device = port_->currentText().toStdString();
    choice.speed = speed_->currentIndex();
    choice.parity = parity_->currentIndex();
    // The validator still lets an empty or partial text stand in the field. Text that does not
    // parse therefore takes the default, and parsed numbers are clamped again: an empty Timeout
    // gives 500, and a Timeout of 0 gives 1.
    auto value = [](const QLineEdit* edit, int fallback, int low, int high) {
        bool ok = false;
        const int v = edit->text().toInt(&ok);
        return ok ? std::clamp(v, low, high) : fallback;
    };
    choice.timeoutMs = value(timeout_, 500, 1, 60000);
    choice.pbda = value(pbda_, 1, 0, 126);
    choice.pbsa = value(pbsa_, 100, 0, 126);
    choice.fullPoll = fullPoll_->isChecked();
    return choice;
}

// Index 0 is the simulator; later indices follow Devices as it was when the dialog was built, with
// any absent device appended.
int TComDialog::PortIndex() const { return port_->currentIndex(); }

} // namespace qx
