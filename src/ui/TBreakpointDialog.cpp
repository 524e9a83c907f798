#include "TBreakpointDialog.h"

#include "Cp1250.h"
#include "Error.h"
#include "TBreakpoint.h"
#include "TController.h"
#include "TPin.h"
#include "TPointArt.h"
#include "TProjekt.h"
#include "TTokens.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace qx {

namespace {

constexpr std::string_view kCaption = "Breakpoint";
constexpr std::string_view kValue = "Hodnota :";
constexpr std::string_view kPasses = "Průchodů :"_w;
constexpr std::string_view kConfirm = "Potvrdit";
constexpr std::string_view kClose = "Zavřít"_w;
constexpr std::string_view kRemove = "Odstranit";
constexpr std::string_view kBadValue = "Chybná hodnota("_w;
constexpr std::string_view kNegative = "< 0";
constexpr std::string_view kArmed = "Aktivní, zbývá průchodů: "_w;
constexpr std::string_view kIdle = "Neaktivní"_w;
constexpr std::string_view kSending = "Odesílá se..."_w;
constexpr int kStateMs = 200;

QString text(std::string_view s) { return toUnicode(s); }

// The entered text as an expression; raises the message shown for it.
int32_t parse(const QLineEdit& edit, bool nonNegative)
{
    const std::string entered = fromUnicode(edit.text());
    int32_t value = 0;
    try {
        value = evaluate(entered);
    } catch (const Error& e) {
        throw Error(std::string(kBadValue) + e.message() + "):" + entered);
    }
    if (nonNegative && value < 0)
        throw Error(std::string(kBadValue) + std::string(kNegative) + "):" + entered);
    return value;
}

} // namespace

TBreakpointDialog::TBreakpointDialog(TController& controller, TBreakpoint& breakpoint, QWidget* parent)
    : QDialog(parent), controller_(controller), breakpoint_(&breakpoint), slot_(breakpoint.slot)
{
    setObjectName(QStringLiteral("Breakpoint"));
    setWindowTitle(text(kCaption));
    value_ = new QLineEdit(QString::number(breakpoint.value), this);
    value_->setObjectName(QStringLiteral("Hodnota"));
    passes_ = new QLineEdit(QString::number(breakpoint.passes), this);
    passes_->setObjectName(QStringLiteral("Pruchodu"));
    ring_ = new QLabel(this);
    ring_->setFixedSize(18, 18);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("Stav"));

    auto* buttons = new QDialogButtonBox(this);
    confirm_ = buttons->addButton(text(kConfirm), QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(text(kClose), QDialogButtonBox::RejectRole);
    remove_ = buttons->addButton(text(kRemove), QDialogButtonBox::DestructiveRole);
    confirm_->setObjectName(QStringLiteral("Potvrdit"));
    close->setObjectName(QStringLiteral("Zavrit"));
    remove_->setObjectName(QStringLiteral("Odstranit"));
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &TBreakpointDialog::Confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove_, &QPushButton::clicked, this, &TBreakpointDialog::Remove);

    auto* form = new QFormLayout;
    form->addRow(text(kValue), value_);
    form->addRow(text(kPasses), passes_);
    auto* stateRow = new QHBoxLayout;
    stateRow->addWidget(ring_);
    stateRow->addWidget(state_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(stateRow);
    layout->addWidget(buttons);

    tell = [this](const QString& message) { QMessageBox::warning(this, text(kCaption), message); };
    connect(&controller_, &TController::BreakpointReported, this, &TBreakpointDialog::reported);
    // The monitoring polls keep the local copy of the control block, and
    // with it the armed flag, current.
    timer_ = new QTimer(this);
    timer_->setInterval(kStateMs);
    connect(timer_, &QTimer::timeout, this, &TBreakpointDialog::showState);
    timer_->start();
    showState();
}

TBreakpointDialog::~TBreakpointDialog() = default;

bool TBreakpointDialog::alive() const
{
    TProjekt& project = controller_.Project();
    std::lock_guard guard(project.breakpointLock);
    return std::any_of(project.breakpoints.begin(), project.breakpoints.end(),
                       [this](const auto& b) { return b.get() == breakpoint_ && b->slot == slot_; });
}

void TBreakpointDialog::showState()
{
    if (!alive()) {
        reject();
        return;
    }
    const bool armed = breakpoint_->SlotFlag();
    const TPin* pin = breakpoint_->pin;
    const QImage& ring = TPointArt::picture(pin ? pin->BreakpointBitmap() : std::string());
    ring_->setPixmap(QPixmap::fromImage(ring.scaled(18, 18)));
    QString state;
    if (pending_)
        state = text(kSending);
    else if (!error_.isEmpty())
        state = error_;
    else if (armed)
        state = text(kArmed) + QString::number(controller_.BreakpointPasses(*breakpoint_));
    else
        state = text(kIdle);
    state_->setText(state);
    confirm_->setEnabled(!pending_);
    remove_->setEnabled(!pending_);
}

void TBreakpointDialog::Confirm()
{
    if (pending_ || !alive())
        return;
    try {
        const int32_t value = parse(*value_, false);
        const int32_t passes = parse(*passes_, true);
        controller_.ArmBreakpoint(*breakpoint_, uint32_t(passes), value);
    } catch (const Error& e) {
        if (tell)
            tell(toUnicode(e.message()));
        return;
    }
    pending_ = true;
    error_.clear();
    showState();
}

void TBreakpointDialog::reported(int slot, const QString& error)
{
    if (!pending_ || slot != slot_)
        return;
    pending_ = false;
    error_ = error;
    if (parentWidget())
        parentWidget()->update(); // the pin's ring
    if (error.isEmpty()) {
        accept();
        return;
    }
    showState();
}

void TBreakpointDialog::Remove()
{
    if (pending_)
        return;
    if (alive())
        controller_.DeleteBreakpoint(breakpoint_);
    if (parentWidget())
        parentWidget()->update();
    accept();
}

} // namespace qx
