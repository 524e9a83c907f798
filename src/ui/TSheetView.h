#pragma once
// One sheet shown in its tab, read-only: the page of the project's page
// setup on a grey ground. Values are repainted in one update per poll.

#include <QWidget>

namespace qx {

class TSchema;

class TSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 8; // ground around the page

    explicit TSheetView(TSchema& sheet, QWidget* parent = nullptr);

    TSchema& Sheet() const { return sheet_; }
    // The page's size changed (page setup).
    void PageChanged();
    // How many times the sheet was painted (tests count repaints).
    int Paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TSchema& sheet_;
    int paints_ = 0;
};

} // namespace qx
