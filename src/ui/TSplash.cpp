#include "TSplash.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qx {

TSplash::TSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Quorix"), this);
    QFont font = title->font();
    font.setPointSize(24);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Quorix 3.0.2.0 for Dravik"), this));
    status_ = new QLabel(this);
    layout->addWidget(status_);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    resize(360, 160);
    setStyleSheet(QStringLiteral("TSplash { background: #F4F0E0; border: 1px solid #606060; }"));
    setAttribute(Qt::WA_StyledBackground);
}

void TSplash::SetStatus(const QString& text)
{
    status_->setText(text);
    repaint();
}

void TSplash::progress(int32_t position, int32_t maximum)
{
    bar_->setMaximum(std::max(maximum, 1));
    bar_->setValue(std::clamp(position, 0, std::max(maximum, 1)));
    if (isVisible())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplash::Finish()
{
    bar_->setValue(bar_->maximum());
    repaint();
}


} // namespace qx
