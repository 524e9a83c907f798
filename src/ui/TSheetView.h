#pragma once
// One sheet shown in its tab, read-only: the page of the project's page
// setup on a grey ground. Values are repainted in one update per poll.
// The view outlives its sheet for a moment when the project is closed or
// read anew (events are processed while the splash window shows progress),
// so it touches the sheet only while the project still lists it.

#include <QWidget>

namespace qx {

class TProjekt;
class TSchema;

class TSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 8; // ground around the page

    TSheetView(TProjekt& project, TSchema& sheet, QWidget* parent = nullptr);

    // The sheet shown; compare only, unless Alive.
    const TSchema* Sheet() const { return sheet_; }
    // The project still holds the sheet.
    bool Alive() const;
    // The page's size changed (page setup).
    void PageChanged();
    // How many times the sheet was painted (tests count repaints).
    int Paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TProjekt& project_;
    TSchema* sheet_;
    int paints_ = 0;
};

} // namespace qx
