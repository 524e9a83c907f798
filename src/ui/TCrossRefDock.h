#pragma once
// The dock window "Křížové odkazy": a filter box over the table of the
// project's cross-reference rows. The rows are built again (once, after the
// event that asked for it) when the project changes; a double click shows
// the row's sheet and selects its object; the pop-up menu's "Sledovat
// průběh" hands a link to the trend plot.

#include "TCrossReferences.h"

#include <QDockWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QTableWidget;

namespace qx {

class TOdkaz;
class TProjekt;

class TCrossRefDock : public QDockWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Křížové odkazy";
    static constexpr const char* kWatch = "Sledovat průběh";

    explicit TCrossRefDock(TProjekt& project, QWidget* parent = nullptr);

    // The project changed: the rows are built again once control returns to
    // the event loop. Until then no row leads anywhere (its object may be
    // about to go).
    void Changed();
    // Builds the rows and the table now.
    void Refresh();
    // The rows shown (after the filter), in table order.
    const std::vector<const TCrossRow*>& Shown() const { return shown_; }
    QLineEdit* FilterBox() const { return filter_; }
    QTableWidget* Table() const { return table_; }
    // Shows the row's sheet and selects its object (a double click).
    void Activate(int row);
    // "Sledovat průběh" on a row: its link, when it has one.
    void Watch(int row);

    // Called with the link to be watched.
    std::function<void(TOdkaz&)> watch;

private:
    void fill();

    TProjekt& project_;
    TCrossReferences references_;
    std::vector<const TCrossRow*> shown_;
    QLineEdit* filter_;
    QTableWidget* table_;
    bool pending_ = false;
};

} // namespace qx
