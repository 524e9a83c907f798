#pragma once
// The library window "Knihovna prvků": a tool window on top of the main
// window, one tab page per group of the module library, each page showing
// its modules' symbols in the order they were read, laid out as a flow with
// 9-pixel margins. The pictures are drag sources of their prototypes.
// Loading the library is done here, at start, behind the splash window.

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

class QScrollArea;
class QTabWidget;

namespace qx {

class TLibrary;
class TProgressSink;
class TSettingsFile;

class TKnihovna_prvku : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 9;
    static constexpr const char* kSection = "LibSet";

    // Where the flow puts pictures of these sizes on a page this wide; the
    // bottom of the last row (plus its margin) and the widest picture (at
    // least the margin).
    struct TFlow {
        std::vector<QPoint> positions;
        int bottom = kMargin;
        int widest = kMargin;
    };
    static TFlow FlowLayout(const std::vector<QSize>& sizes, int pageWidth);

    explicit TKnihovna_prvku(TLibrary& library, QWidget* parent = nullptr);

    // Reads the module library of the start directory (progress to the
    // sink) and builds the pages; the located error text, empty on success.
    std::string Load(const std::filesystem::path& startDir, TProgressSink* progress);
    // Reads one more definition file (a user block just exported) into the
    // library and rebuilds the pages, keeping the active one; the located
    // error text, empty on success.
    std::string AddDefinition(const std::filesystem::path& file);
    // One page per group, its pictures in reading order.
    void BuildPages();
    // Lays out the pictures of the active page.
    void LayoutPage();

    int Page() const;
    void SetPage(int index);
    int PageCount() const;
    QTabWidget* Pages() const { return pages_; }

    // Placement from LibSet: left and top clamped to the screen, the client
    // size; the page index and Opened flag are read by the caller.
    void ReadPlacement(const TSettingsFile& settings, QSize screen);
    // Left, Top, Width, Height (client) and Page to LibSet.
    void WritePlacement(TSettingsFile& settings) const;

signals:
    // The window was shown or hidden (the main window's check mark).
    void ShownChanged(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TLibrary& library_;
    QScrollArea* scroll_;
    QTabWidget* pages_;
};

} // namespace qx
