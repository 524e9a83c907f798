#pragma once
// The dialog "Breakpoint" over a pin's breakpoint while monitoring: the
// compare value ("Hodnota :") and the passes ("Průchodů :"), the slot's
// state as the pin's ring shows it (armed and counting, or reached/idle) with
// the passes left, followed on a 200 ms timer. "Potvrdit" arms the slot
// through the controller's request queue and closes once the controller has
// taken it (a failure is shown and the dialog stays); "Odstranit" removes
// the breakpoint (an armed slot is disarmed on the queue); "Zavřít" leaves
// it as it is. The window never waits on the line. When the breakpoint goes
// away meanwhile (monitoring ended), the dialog closes.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qx {

class TBreakpoint;
class TController;

class TBreakpointDialog : public QDialog {
    Q_OBJECT
public:
    TBreakpointDialog(TController& controller, TBreakpoint& breakpoint, QWidget* parent = nullptr);
    ~TBreakpointDialog() override;

    QLineEdit* ValueEdit() const { return value_; }
    QLineEdit* PassesEdit() const { return passes_; }
    QLabel* StateLabel() const { return state_; }
    // Whether an arming sent is still unanswered.
    bool Pending() const { return pending_; }

    // Messages (a bad value); a message box unless replaced.
    std::function<void(const QString& text)> tell;

    // "Potvrdit", "Odstranit".
    void Confirm();
    void Remove();

private:
    // The breakpoint is still in the project's list.
    bool alive() const;
    void showState();
    void reported(int slot, const QString& error);

    TController& controller_;
    TBreakpoint* breakpoint_;
    int slot_;
    QLineEdit* value_;
    QLineEdit* passes_;
    QLabel* ring_;
    QLabel* state_;
    QPushButton* confirm_;
    QPushButton* remove_;
    QTimer* timer_;
    bool pending_ = false;
    QString error_;
};

} // namespace qx
