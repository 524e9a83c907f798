#pragma once
// The splash window shown while the module library and the first project
// are read: program name, version, a status text and a progress bar. It is
// also the model's progress sink while the library loads.

#include "TProgressSink.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace qx {

class TSplash : public QWidget, public TProgressSink {
    Q_OBJECT
public:
    explicit TSplash(QWidget* parent = nullptr);

    void SetStatus(const QString& text);
    // Sets the bar and repaints at once (the library is read on this thread).
    void progress(int32_t position, int32_t maximum) override;
    void Finish();

private:
    QLabel* status_;
    QProgressBar* bar_;
};

} // namespace qx
