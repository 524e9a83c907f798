#include "TTrendDock.h"

#include "Cp1250.h"
#include "TFileSystem.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace qx {

TTrendDock::TTrendDock(QWidget* parent) : QDockWidget(QString::fromUtf8(kTitle), parent)
{
    setObjectName(QStringLiteral("Prubehy"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);

    chart_ = new QChart();
    chart_->legend()->hide(); // the signal list below shows the names in their colours
    chart_->setMargins(QMargins(2, 2, 2, 2));
    // The axes stay; the series are made anew at every redraw. Bits share
    // a second axis of their own (0 and 1), so that a step stays visible
    // beside a word's large values.
    timeAxis_ = new QValueAxis();
    timeAxis_->setTitleText(QStringLiteral("čas [s]"));
    timeAxis_->setLabelFormat(QStringLiteral("%.1f"));
    valueAxis_ = new QValueAxis();
    valueAxis_->setLabelFormat(QStringLiteral("%g"));
    bitAxis_ = new QValueAxis();
    bitAxis_->setRange(-0.1, 1.1);
    bitAxis_->setTickCount(2);
    bitAxis_->setLabelFormat(QStringLiteral("%.0f"));
    bitAxis_->setVisible(false);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    chart_->addAxis(bitAxis_, Qt::AlignRight);
    view_ = new QChartView(chart_, body);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(320, 200);

    auto* bar = new QHBoxLayout();
    pause_ = new QCheckBox(QStringLiteral("Pauza"), body);
    window_ = new QSpinBox(body);
    window_->setRange(int(TTrendRecorder::kMinWindow), int(TTrendRecorder::kMaxWindow));
    window_->setSuffix(QStringLiteral(" s"));
    window_->setValue(int(recorder_.Window()));
    export_ = new QPushButton(QStringLiteral("Export CSV"), body);
    remove_ = new QPushButton(QStringLiteral("Odebrat"), body);
    bar->addWidget(pause_);
    bar->addWidget(new QLabel(QStringLiteral("Okno:"), body));
    bar->addWidget(window_);
    bar->addStretch(1);
    bar->addWidget(remove_);
    bar->addWidget(export_);

    list_ = new QListWidget(body);
    list_->setMaximumHeight(list_->fontMetrics().height() * 2);
    list_->setFlow(QListView::LeftToRight);

    layout->addWidget(view_, 1);
    layout->addLayout(bar);
    layout->addWidget(list_);
    setWidget(body);

    connect(pause_, &QCheckBox::toggled, this, [this](bool on) { recorder_.paused = on; });
    connect(window_, &QSpinBox::valueChanged, this, [this](int seconds) {
        recorder_.SetWindow(seconds);
        Redraw();
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        const std::string error = Export();
        if (!error.empty()) {
            if (tell)
                tell(toUnicode(error));
            else
                QMessageBox::warning(this, QString::fromUtf8(kTitle), toUnicode(error));
        }
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        const int row = list_->currentRow();
        if (row < 0)
            return;
        recorder_.Remove(size_t(row));
        listSignals();
    });
    timer_ = new QTimer(this);
    timer_->setInterval(kRedrawMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (isVisible() && !recorder_.paused)
            Redraw();
    });
    timer_->start();
}

void TTrendDock::Polled()
{
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start_;
    // Reading the watched values walks the model: on the window's thread.
    if (QThread::currentThread() == thread())
        recorder_.Record(t.count());
    else
        QMetaObject::invokeMethod(this, [this, time = t.count()] { recorder_.Record(time); }, Qt::QueuedConnection);
}

void TTrendDock::Watch(TOdkaz& link)
{
    recorder_.Add(link);
    listSignals();
    show();
}

void TTrendDock::Watch(TItem& item)
{
    recorder_.Add(item);
    listSignals();
    show();
}

bool TTrendDock::Watch(TProjekt& project, const std::string& name)
{
    if (!recorder_.Add(project, name))
        return false;
    listSignals();
    show();
    return true;
}

void TTrendDock::Forget(const TPrvek& object)
{
    const size_t before = recorder_.Signals().size();
    recorder_.Forget(object);
    if (recorder_.Signals().size() != before)
        listSignals();
}

void TTrendDock::Clear()
{
    recorder_.Clear();
    listSignals();
}

void TTrendDock::listSignals()
{
    list_->clear();
    for (const TTrendRecorder::Signal& s : recorder_.Signals())
        list_->addItem(toUnicode(s.name));
    Redraw();
    if (watchChanged)
        watchChanged();
}

void TTrendDock::Redraw()
{
    chart_->removeAllSeries();
    const std::vector<TTrendRecorder::Signal> watched = recorder_.Signals();
    const std::vector<TTrendRecorder::Sample> samples = recorder_.Samples();
    QValueAxis* timeAxis = timeAxis_;
    QValueAxis* valueAxis = valueAxis_;
    QValueAxis* bitAxis = nullptr;
    const double end = samples.empty() ? recorder_.Window() : samples.back().time;
    const double begin = samples.empty() ? 0 : std::max(samples.front().time, end - recorder_.Window());
    timeAxis->setRange(begin, std::max(end, begin + 1));
    double low = 0, high = 1;
    for (size_t c = 0; c < watched.size(); ++c) {
        const TTrendRecorder::Signal& signal = watched[c];
        const bool bit = signal.size == 1;
        auto* series = new QLineSeries();
        series->setName(toUnicode(signal.name));
        std::optional<double> previous;
        for (const TTrendRecorder::Sample& sample : samples) {
            if (c >= sample.values.size() || !sample.values[c]) {
                previous.reset();
                continue;
            }
            const double v = TTrendRecorder::PlotValue(signal, *sample.values[c]);
            if (bit && previous && *previous != v)
                series->append(sample.time, *previous); // the step
            series->append(sample.time, v);
            previous = v;
            if (!bit) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        chart_->addSeries(series);
        if (int(c) < list_->count())
            list_->item(int(c))->setForeground(series->pen().color());
        series->attachAxis(timeAxis);
        if (bit) {
            bitAxis = bitAxis_;
            series->attachAxis(bitAxis);
        } else {
            series->attachAxis(valueAxis);
        }
    }
    bitAxis_->setVisible(bitAxis != nullptr);
    const double margin = (high - low) * 0.05;
    valueAxis->setRange(low < 0 ? low - margin : low, high + margin);
    valueAxis->applyNiceNumbers();
    // The axes' labels take their new widths now, not at the next paint.
    if (QGraphicsLayout* layout = chart_->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

std::string TTrendDock::Export(const QString& fileName)
{
    QString file = fileName;
    if (file.isEmpty())
        file = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), QString(), QStringLiteral("CSV (*.csv)"));
    if (file.isEmpty())
        return {};
    return recorder_.ExportCsv(TFileSystem::Local(), textPath(fromUnicode(file)));
}

} // namespace qx
