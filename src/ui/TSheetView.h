#pragma once
// One sheet shown in its tab and edited with the mouse: the page of the
// project's page setup on a grey ground, painted by the sheet painter at
// the view's zoom. Mouse, wheel, drag and key events become calls of the
// editing engine in sheet coordinates; the view shows what the engine
// answers (cursor, hint, rubber band, move outlines, the wire being drawn,
// the dragged module's outline), runs its move timer and opens the editors
// it asks for. The view holds no editing state of its own besides the open
// in-place editor, which is answered before any other call into the engine.
//
// The view outlives its sheet for a moment when the project is closed or
// read anew (events are processed while the splash window shows progress),
// so it touches the sheet only while the project still lists it.

#include "TEditTypes.h"
#include "TSheetPainter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

namespace qx {

class TItem;
class TOdkaz;
class TPin;
class TProjekt;
class TPrvek;
class TSchema;
class TSheetEditor;

class TSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 8; // ground around the page
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;

    TSheetView(TSheetEditor& editor, TSchema& sheet, QWidget* parent = nullptr);
    ~TSheetView() override;

    // The sheet shown; compare only, unless Alive.
    const TSchema* Sheet() const { return sheet_; }
    // The project still holds the sheet.
    bool Alive() const;
    // The page's size changed (page setup).
    void PageChanged();
    // How many times the sheet was painted (tests count repaints).
    int Paints() const { return paints_; }

    // The part of the sheet on screen (sheet pixels); empty while the view
    // is not shown.
    QRect VisibleArea() const;

    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    // Widget position <-> sheet pixels.
    QPoint ToSheet(QPointF position) const;
    QPoint FromSheet(QPoint sheetPoint) const;

    // Scrolls the view's scroll area to show the object.
    void Reveal(const TPrvek& object);

    // The edit menu's commands on this sheet.
    void Undo();
    void Redo();
    void Copy();
    // At the mouse when it is over the view, else at the visible top left.
    void Paste();
    void DeleteSelection();
    // Esc: closes the in-place editor, else ends a wire being drawn, a move
    // or a rubber band.
    void Escape();

    // The in-place editor open now (link combo box or comment editor), or
    // nullptr.
    QWidget* InPlaceEditor() const { return inPlace_; }
    // Answers the open in-place editor with its text; false when the engine
    // refused the text (the editor stays open).
    bool CommitInPlace();
    // Closes the open in-place editor keeping the object's text.
    void CancelInPlace();

    // Replaceable: the properties dialog run over the request's element
    // (tests answer it); by default TPropertiesDialog, modal.
    std::function<void(TSheetEditor& editor, TEditorRequest request)> runProperties;
    // The breakpoint dialog over the pin's breakpoint (online); the main
    // window sets it (it holds the controller). Unset: nothing opens.
    std::function<void(TPin& pin)> runBreakpoint;
    // "Sledovat průběh": the trend dock's watch list takes the object (the
    // main window sets them; unset, the entries are not offered). Offered in
    // the link pop-up menu and in the pop-up of Shift + right click on a pin
    // (its item) or an element (its items).
    std::function<void(TOdkaz& link)> watchLink;
    std::function<void(TItem& item)> watchItem;
    // Where the focus goes after a click on empty space, a drop and an
    // in-place editor's end: the sheet tabs (the main window sets it); unset,
    // the view itself.
    std::function<void()> focusTabs;
    // Messages (a drop of an unknown module); a message box unless replaced.
    std::function<void(const QString& text)> tell;
    // Online: whether the value at a bit address is current (the painter
    // greys the others); unset: every value is.
    std::function<bool(int32_t bitAddress, int32_t sizeBits)> fresh;
    // The visible part changed: scrolled, zoomed or resized.
    std::function<void()> visibleChanged;

protected:
    // Every event under a guard: an engine or model error (a value that
    // cannot be read, say) becomes a message instead of ending the program.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The engine works on the visible sheet: shows this one if needed.
    // False when the sheet is gone.
    bool ready();
    TMouseEvent mouseEvent(const QMouseEvent& event) const;
    // Reads the engine's view and requests after a call.
    void sync();
    void openRequests();
    void openLinkEditor(const TEditorRequest& request);
    void openCommentEditor(const TEditorRequest& request);
    void openLinkMenu(const TEditorRequest& request);
    // Shift + right click on a pin or an element: the watch pop-up. False
    // when nothing there can be watched.
    bool openWatchMenu(const TMouseEvent& event, QPoint at);
    void closeInPlace();
    void giveFocusToTabs();
    void dragOver(QDropEvent* event);
    // Online: the pin under the mouse shows a stale value (its hint is grey).
    bool staleHint() const;

    TSheetEditor& editor_;
    TProjekt& project_;
    TSchema* sheet_;
    TSheetPainter painter_;
    QTimer* timer_;
    double zoom_ = 1.0;
    int paints_ = 0;
    TEditView shown_;
    QPoint mouseAt_; // the last mouse position, sheet pixels
    // The in-place editor and the object it edits, by position (pointers
    // are not kept across engine calls; the editor is answered first).
    QPointer<QWidget> inPlace_;
    TEditorKind inPlaceKind_ = TEditorKind::LinkEditor;
    TEditorRequest inPlaceRequest_;
    std::string inPlaceOriginal_;
    bool givingFocus_ = false;
};

} // namespace qx
