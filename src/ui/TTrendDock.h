#pragma once
// The dock window "Průběhy": the watched signals' values against time, as
// the recorder took them at every monitoring poll (Qt Charts). Several
// signals share the plot, each a line of its plot values; bits are drawn as
// steps. Pause stops the recording, the time window is 10 s to 10 min, and
// the window's samples export to CSV.

#include "TTrendRecorder.h"

#include <QDockWidget>

#include <chrono>
#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QValueAxis;
QT_END_NAMESPACE

namespace qx {

class TOdkaz;
class TPrvek;
class TProjekt;

class TTrendDock : public QDockWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Průběhy";
    static constexpr int kRedrawMs = 500;

    explicit TTrendDock(QWidget* parent = nullptr);

    TTrendRecorder& Recorder() { return recorder_; }
    // Records a sample now (the worker's thread, after a poll).
    void Polled();
    // Adds to the watch list and shows the dock.
    void Watch(TOdkaz& link);
    void Watch(TItem& item);
    // By name (an item's alias or a link), as the command line gives it.
    bool Watch(TProjekt& project, const std::string& name);
    // The object is about to be destroyed.
    void Forget(const TPrvek& object);
    // The project closes.
    void Clear();
    // Draws the samples of the window now.
    void Redraw();
    // Writes the window's CSV (asks for the file unless one is given);
    // the error text, empty on success.
    std::string Export(const QString& fileName = QString());

    QChart* Chart() const { return chart_; }
    QCheckBox* PauseBox() const { return pause_; }
    QListWidget* SignalList() const { return list_; }

    // Tells an error text (a message box unless replaced).
    std::function<void(const QString&)> tell;
    // The watch list changed (monitoring polls what it watches).
    std::function<void()> watchChanged;

private:
    void listSignals();

    TTrendRecorder recorder_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    QChart* chart_;
    QChartView* view_;
    QValueAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QValueAxis* bitAxis_;
    QCheckBox* pause_;
    QSpinBox* window_;
    QListWidget* list_;
    QPushButton* remove_;
    QPushButton* export_;
    QTimer* timer_;
};

} // namespace qx
