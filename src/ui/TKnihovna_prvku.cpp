/*
 * Builds the library window: a scroll area holding a tab widget with one page per library group,
 * each page carrying one TModulePicture per module of that group. Load and AddDefinition fill the
 * shared TLibrary and then rebuild every page through BuildPages. LayoutPage places only the
 * current page's pictures with FlowLayout and sets the tab widget's minimum size, so the scroll
 * area scrolls when the flow needs more room. Tab changes, resizes and showing re-run the layout.
 * ReadPlacement and WritePlacement keep the window's position, size and page in the LibSet
 * section.
 */
#include "TKnihovna_prvku.h"

#include "Cp1250.h"
#include "Error.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TModulePicture.h"
#include "TSettingsFile.h"
#include "TWindowPlacement.h"

#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qx {

// Fills rows left to right and wraps when the next picture plus a right margin would pass
// pageWidth; a new row starts at the lowest bottom so far. Example, margin 9, page 100, sizes
// 40x20, 40x30, 40x10: (9,9), bottom 38; 58+40+9=107>100 wraps to (9,38), bottom 77; wraps again
// to (9,77), bottom 96, widest 40.
TKnihovna_prvku::TFlow TKnihovna_prvku::FlowLayout(const std::vector<QSize>& sizes, int pageWidth)
{
    TFlow flow;
    int x = kMargin;
    int y = kMargin;
    for (const QSize& size : sizes) {
        flow.widest = std::max(flow.widest, size.width());
        // A too-wide first picture also "wraps", but bottom still equals the starting y, so no
        // empty row appears.
        if (x + size.width() + kMargin > pageWidth) {
            x = kMargin;
            y = flow.bottom;
        }
        flow.positions.emplace_back(x, y);
        x += size.width() + kMargin;
        // bottom follows the tallest picture of the row, so the next row clears all of it.
        flow.bottom = std::max(flow.bottom, y + size.height() + kMargin);
    }
    return flow;
}

TKnihovna_prvku::TKnihovna_prvku(TLibrary& library, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      library_(library)
{
    setWindowTitle(QStringLiteral("Knihovna prvků"));
    setObjectName(QStringLiteral("Knihovna_prvku"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollBox"));
    // The tab widget fills the viewport but can grow past it through the minimum size LayoutPage
    // sets, which makes the box scroll.
    scroll_->setWidgetResizable(true);
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("Palety_prvku"));
    // Groups that do not fit beside each other are reached by the arrows
    // at the end of the tab row (the window is narrow).
    pages_->setUsesScrollButtons(true);
    pages_->tabBar()->setExpanding(false);
    pages_->tabBar()->setElideMode(Qt::ElideNone);
    scroll_->setWidget(pages_);
    layout->addWidget(scroll_);
    // Only the current page is laid out, so a newly chosen tab must be laid out when it appears.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { LayoutPage(); });
    resize(297, 373);
}

std::string TKnihovna_prvku::Load(const std::filesystem::path& startDir, TProgressSink* progress)
{
    // Cleared first so a repeated Load does not add the groups twice; on an error the pages are
    // not rebuilt.
    library_.clear();
    std::string error = loadLibrary(library_, startDir, nullptr, progress);
    if (!error.empty())
        return error;
    BuildPages();
    return {};
}

std::string TKnihovna_prvku::AddDefinition(const std::filesystem::path& file)
{
    TLibReader reader(library_);
    try {
        reader.readFile(file, pathText(file.filename()));
    } catch (const Error& e) {
        // Both kinds of failure become the reader's located message text instead of leaving the
        // function.
        return reader.locatedError(e.message());
    } catch (const std::exception& e) {
        return reader.locatedError(e.what());
    }
    library_.sortByName();
    // The index is taken before BuildPages, which removes all tabs; SetPage ignores it if the new
    // page count is smaller.
    const int page = Page();
    BuildPages();
    SetPage(page);
    return {};
}

void TKnihovna_prvku::BuildPages()
{
    while (pages_->count() > 0) {
        QWidget* page = pages_->widget(0);
        pages_->removeTab(0);
        // removeTab only detaches the page, so it is deleted here, taking its child pictures with
        // it.
        delete page;
    }
    for (const TLibrary::Group& group : library_.groups()) {
        auto* page = new QWidget;
        for (const TPrototyp* module : group.modules)
            new TModulePicture(*module, page);
        pages_->addTab(page, toUnicode(group.name));
    }
    LayoutPage();
}

void TKnihovna_prvku::LayoutPage()
{
    QWidget* page = pages_->currentWidget();
    if (!page)
        return;
    const auto pictures = page->findChildren<TModulePicture*>(Qt::FindDirectChildrenOnly);
    std::vector<QSize> sizes;
    for (const TModulePicture* picture : pictures)
        sizes.push_back(picture->size());
    // frame is the tab widget's extra width around a page; it is clamped at 0 so a negative
    // difference never widens the page.
    const int frame = pages_->width() - page->width();
    const int pageWidth = scroll_->viewport()->width() - std::max(frame, 0);
    const TFlow flow = FlowLayout(sizes, pageWidth);
    for (qsizetype i = 0; i < pictures.size(); ++i)
        pictures[i]->move(flow.positions[size_t(i)]);
    // The scroll box scrolls when a picture is wider than the page or the
    // rows are longer than it.
    const int chrome = std::max(pages_->height() - page->height(), 0);
    // Example: widest 40, frame 4 gives a minimum width of 40+18+4=62; the height adds the tab bar
    // and border (chrome) to the flow's bottom.
    pages_->setMinimumSize(flow.widest + 2 * kMargin + std::max(frame, 0), flow.bottom + chrome);
}

// -1 when there are no tabs.
int TKnihovna_prvku::Page() const { return pages_->currentIndex(); }

void TKnihovna_prvku::SetPage(int index)
{
    if (index >= 0 && index < pages_->count())
        pages_->setCurrentIndex(index);
    // Runs even when the index was rejected, so the current page is laid out anyway.
    LayoutPage();
}

int TKnihovna_prvku::PageCount() const { return pages_->count(); }

void TKnihovna_prvku::ReadPlacement(const TSettingsFile& settings, QSize screen)
{
    // Defaults match the constructor's size; width and height are kept at 50 or more.
    const int left = TWindowPlacement::Clamp(settings.ReadInteger(kSection, "Left", 100), screen.width());
    const int top = TWindowPlacement::Clamp(settings.ReadInteger(kSection, "Top", 100), screen.height());
    move(left, top);
    resize(std::max(settings.ReadInteger(kSection, "Width", 297), 50),
           std::max(settings.ReadInteger(kSection, "Height", 373), 50));
}

void TKnihovna_prvku::WritePlacement(TSettingsFile& settings) const
{
    settings.WriteInteger(kSection, "Left", x());
    settings.WriteInteger(kSection, "Top", y());
    settings.WriteInteger(kSection, "Width", width());
    settings.WriteInteger(kSection, "Height", height());
    // -1 with no tabs is stored as 0.
    settings.WriteInteger(kSection, "Page", std::max(Page(), 0));
}

void TKnihovna_prvku::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Deferred to the next event-loop turn, after the show event has been handled.
    QTimer::singleShot(0, this, [this] { LayoutPage(); });
    emit ShownChanged(true);
}

void TKnihovna_prvku::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising is not reported as the window being closed.
    if (!isMinimized())
        emit ShownChanged(false);
}

void TKnihovna_prvku::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPage();
}

} // namespace qx
