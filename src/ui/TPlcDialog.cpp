/*
 * Builds the PLC settings form: integer edits limited by validators, a Comspeed combo whose index
 * maps to a code in kComspeeds, read-only ID and project labels, and a status line. Show puts a
 * TControllerSettings into the widgets. Config reads them back as a TPlcConfig passed through
 * clamped(). Write to Flash emits WriteRequested with that config, and SetBusy disables the
 * editable fields and the button while the controller is asked.
 */
#include "TPlcDialog.h"

#include "Cp1250.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace qx {

TPlcDialog::TPlcDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Nastavení PLC"));
    auto* form = new QFormLayout(this);
    // A validated edit can still hold intermediate text such as an empty field, which toInt reads
    // as 0 before Config's clamped() call.
    auto number = [this](int low, int high) {
        auto* edit = new QLineEdit(this);
        edit->setValidator(new QIntValidator(low, high, edit));
        return edit;
    };
    loop_ = number(0, 255);
    comspeed_ = new QComboBox(this);
    for (const char* caption : kComspeedCaptions)
        comspeed_->addItem(QString::fromLatin1(caption));
    delay_ = number(1, 250);
    pbaddr_ = number(1, 126);
    startUp_ = number(0, 250);
    idText_ = new QLabel(this);
    projectId_ = new QLabel(this);
    status_ = new QLabel(this);
    form->addRow(QStringLiteral("Loop"), loop_);
    form->addRow(QStringLiteral("Comspeed"), comspeed_);
    form->addRow(QStringLiteral("Delay"), delay_);
    form->addRow(QStringLiteral("PBaddr"), pbaddr_);
    form->addRow(QStringLiteral("StartUp"), startUp_);
    form->addRow(QStringLiteral("ID"), idText_);
    form->addRow(QStringLiteral("Projekt"), projectId_);
    form->addRow(status_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    write_ = buttons->addButton(QStringLiteral("Write to Flash"), QDialogButtonBox::ActionRole);
    connect(write_, &QPushButton::clicked, this, [this] { emit WriteRequested(Config()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Default settings fill every field, so the dialog never starts with empty edits.
    Show(TControllerSettings {});
}

void TPlcDialog::SetBusy(bool busy, const QString& status)
{
    // Only inputs and the write button are disabled; Close and the labels stay usable.
    for (QWidget* w : std::initializer_list<QWidget*> { loop_, comspeed_, delay_, pbaddr_, startUp_, write_ })
        w->setEnabled(!busy);
    status_->setText(status);
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

void TPlcDialog::Show(const TControllerSettings& settings)
{
    const TPlcConfig& c = settings.config;
    loop_->setText(QString::number(c.Loop));
    // A code not in the table selects index 0 (38400); code 9, for example, selects index 2.
    const auto it = std::find(std::begin(kComspeeds), std::end(kComspeeds), c.Comspeed);
    comspeed_->setCurrentIndex(it == std::end(kComspeeds) ? 0 : int(it - std::begin(kComspeeds)));
    delay_->setText(QString::number(c.Delay));
    pbaddr_->setText(QString::number(c.PBaddr));
    startUp_->setText(QString::number(c.StartUp));
    idText_->setText(toUnicode(settings.idText));
    projectId_->setText(toUnicode(TPlc::shownProjectId(settings.projectId)));
}

TPlcConfig TPlcDialog::Config() const
{
    TPlcConfig c;
    c.Loop = loop_->text().toInt();
    // The index is clamped to the five table entries, so an unselected combo (-1) reads as code
    // 38.
    c.Comspeed = kComspeeds[std::clamp(comspeed_->currentIndex(), 0, 4)];
    c.Delay = delay_->text().toInt();
    c.PBaddr = pbaddr_->text().toInt();
    c.StartUp = startUp_->text().toInt();
    return c.clamped();
}

QString TPlcDialog::Status() const { return status_->text(); }

} // namespace qx
