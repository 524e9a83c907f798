/*
 * Turns mouse, wheel, key and drag events on one sheet widget into calls of the editing engine in
 * sheet pixels. After each call, sync reads the engine's view back: it sets the cursor, hint and
 * move timer, resizes and repaints the widget, and opens the editors the engine asked for. Every
 * engine call is preceded by ready, which makes this sheet the project's current one and refuses
 * once the project no longer lists it. Most calls also first answer an open in-place editor
 * through CommitInPlace. The in-place editor, its request and its original text live in inPlace_,
 * inPlaceRequest_ and inPlaceOriginal_, and TInPlaceKeys routes Enter and Esc to commit or cancel.
 */
#include "TSheetView.h"

#include "Cp1250.h"
#include "Error.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TKoment.h"
#include "TLinkRegistry.h"
#include "TLibrary.h"
#include "TModulePicture.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPropertiesDialog.h"
#include "TPrototyp.h"
#include "TSchema.h"
#include "TSheetEditor.h"

#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

namespace qx {

namespace {

constexpr int kLinkEditorWidth = 177;
constexpr int kLinkEditorEntries = 30;
constexpr int kCommentMinWidth = 111;
constexpr int kCommentMinHeight = 71;
constexpr int kCommentEditorWidth = 120;
constexpr int kCommentEditorHeight = 80;
constexpr int kCommentBars = 18;
// Factor per wheel notch with Ctrl held: two notches up multiply the zoom by 1.5625, one notch
// down divides it by 1.25.
constexpr double kZoomStep = 1.25;
const QColor kGround(0xA0, 0xA0, 0xA0);

// The link pop-up menu's entries by component name (captions UTF-8).
struct TLinkMenuEntry {
    std::string_view id;
    std::string_view caption;
};
// Only ids listed here reach the menu: an id from the link's MenuEntries without a row is skipped.
// The menu's order follows MenuEntries, not this table.
constexpr TLinkMenuEntry kLinkMenu[] = {
    { "OdkazUpravit", "Upravit" },
    { "OdkazPrejmenovat", "Přejmenovat" },
    { "OdkazZdroj", "Zdroj" },
    { "OdkazCil", "Cíl" },
    { "OdkazPredchozi", "Předchozí" },
    { "OdkazNasledujici", "Následující" },
    { "OdkazDuplicitni", "Duplicitní" },
    { "OdkazPrezdivka", "Alias" },
    { "OdkazFormat", "Formát" },
};

constexpr std::string_view kWatch = "Sledovat průběh"_w;
// Appended to the caption of the single-item watch entry when that item has no alias; the entry is
// then disabled.
constexpr std::string_view kNoAlias = " (bez aliasu)";

// The link menu's input boxes.
constexpr std::string_view kAliasTitle = "Nastavení aliasu návěští"_w;
constexpr std::string_view kAliasPrompt = "Alias ";
constexpr std::string_view kRenameTitle = "Přejmenování odkazů"_w;
constexpr std::string_view kRenamePrompt = "Původní název:"_w;

// TEditRect copied field by field into a floating rectangle for the overlay drawing in paintEvent.
QRectF rectOf(const TEditRect& r) { return QRectF(r.x, r.y, r.width, r.height); }

// The comment editor's text with the model's line breaks.
std::string commentText(const QString& text)
{
    // CRLF becomes LF and every trailing newline is dropped, so "a\r\nb\n\n" is stored as "a\nb"
    // before conversion with fromUnicode.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return fromUnicode(t);
}

// Keys of an in-place editor: Enter answers, Esc cancels.
class TInPlaceKeys : public QObject {
public:
    // The filter is parented to the view, not to the editor it watches, so it lives as long as the
    // view; multiLine decides whether a plain Enter commits.
    TInPlaceKeys(TSheetView* view, bool multiLine) : QObject(view), view_(view), multiLine_(multiLine) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                view_->CancelInPlace();
                return true;
            }
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Single-line editors commit on any Enter; the comment editor commits only on
            // Ctrl+Enter, so a plain Enter still inserts a line break there.
            if (enter && (!multiLine_ || key->modifiers() & Qt::ControlModifier)) {
                view_->CommitInPlace();
                return true;
            }
        }
        // Every other event, other keys included, reaches the editor unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    TSheetView* view_;
    bool multiLine_;
};

} // namespace

TSheetView::TSheetView(TSheetEditor& editor, TSchema& sheet, QWidget* parent)
    : QWidget(parent), editor_(editor), project_(editor.Project()), sheet_(&sheet)
{
    setAutoFillBackground(false);
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    timer_ = new QTimer(this);
    timer_->setInterval(TSheetEditor::kTickMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] {
        // A tick on a sheet that is gone stops the timer. An Error from Tick also stops it, so the
        // message is shown once instead of on every tick.
        if (!ready())
            return timer_->stop();
        try {
            editor_.Tick();
            sync();
        } catch (const Error& e) {
            timer_->stop();
            if (tell)
                tell(toUnicode(e.message()));
        }
    });
    // Casts the request's object to TGrafPrvek and runs the dialog modally; the engine is handed
    // in so the dialog applies through it.
    runProperties = [this](TSheetEditor& engine, TEditorRequest request) {
        TPropertiesDialog dialog(engine, static_cast<TGrafPrvek&>(*request.object), this);
        dialog.exec();
    };
    tell = [this](const QString& text) { QMessageBox::information(this, QString(), text); };
    // The focus is often with the sheet tabs: Ctrl+0 works for the shown view
    // wherever the focus is in its window.
    auto* normalSize = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this);
    connect(normalSize, &QShortcut::activated, this, [this] { SetZoom(1.0); });
    // Sizes the widget from the page setup before the first paint.
    PageChanged();
}

TSheetView::~TSheetView() = default;

// A negative index means the project no longer lists sheet_; every use of the sheet is guarded by
// this test, because the pointer may then be stale.
bool TSheetView::Alive() const { return project_.SheetIndex(sheet_) >= 0; }

void TSheetView::PageChanged()
{
    const TPageSetup& page = project_.page;
    // The page rectangle is united with the sheet's drawn extent so objects beyond the page stay
    // reachable, then scaled, rounded up and bordered. Example: an 800-pixel-wide page at zoom
    // 1.25 gives (799 + 1) * 1.25 + 16 = 1016.
    QRect area(0, 0, page.width, page.height);
    if (Alive())
        area = area.united(TSheetPainter::Extent(*sheet_));
    setFixedSize(int(std::ceil((area.right() + 1) * zoom_)) + 2 * kBorder,
                 int(std::ceil((area.bottom() + 1) * zoom_)) + 2 * kBorder);
}

void TSheetView::SetZoom(double zoom)
{
    // Kept within kMinZoom..kMaxZoom: a request of 5 gives 4, one of 0.1 gives 0.25.
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    PageChanged();
    update();
}

QPoint TSheetView::ToSheet(QPointF position) const
{
    // Removes the border, divides by zoom and floors. At zoom 2, widget x 8 and 9 both give sheet
    // 0, and x 7 in the border gives -1.
    return QPoint(int(std::floor((position.x() - kBorder) / zoom_)), int(std::floor((position.y() - kBorder) / zoom_)));
}

QPoint TSheetView::FromSheet(QPoint p) const
{
    // Rounds to nearest: sheet x 3 at zoom 1.25 is 3.75, so 4 + 8 = widget x 12.
    return QPoint(int(std::lround(p.x() * zoom_)) + kBorder, int(std::lround(p.y() * zoom_)) + kBorder);
}

bool TSheetView::ready()
{
    if (!Alive())
        return false;
    // The engine works on the project's current sheet, so this view's sheet is made current first;
    // the last comparison reports whether ShowSheet did so.
    if (project_.current != sheet_)
        project_.ShowSheet(sheet_);
    return project_.current == sheet_;
}

TMouseEvent TSheetView::mouseEvent(const QMouseEvent& event) const
{
    TMouseEvent e;
    const QPoint p = ToSheet(event.position());
    e.x = p.x();
    e.y = p.y();
    // Any button other than right reports Left, moves (no button) included; press and release
    // filter out other buttons beforehand.
    e.button = event.button() == Qt::RightButton ? TMouseButton::Right : TMouseButton::Left;
    const Qt::KeyboardModifiers m = event.modifiers();
    e.modifiers.shift = m & Qt::ShiftModifier;
    e.modifiers.alt = m & Qt::AltModifier;
    e.modifiers.ctrl = m & Qt::ControlModifier;
    return e;
}

void TSheetView::sync()
{
    const TEditView& v = editor_.View();
    switch (v.cursor) {
    case TCursorKind::Arrow: setCursor(Qt::ArrowCursor); break;
    case TCursorKind::Cross: setCursor(Qt::CrossCursor); break;
    case TCursorKind::NotAllowed: setCursor(Qt::ForbiddenCursor); break;
    }
    // The tooltip is rebuilt only when the hint text differs from the last shown view. A stale
    // pin's hint is wrapped in HTML in the painter's stale colour, with the text escaped so
    // characters such as < stay literal.
    if (v.hint != shown_.hint) {
        QString hint = toUnicode(v.hint);
        if (!hint.isEmpty() && staleHint())
            hint = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(TSheetPainter::kStale.name(), hint.toHtmlEscaped());
        setToolTip(hint);
        if (hint.isEmpty())
            QToolTip::hideText();
        else if (underMouse())
            QToolTip::showText(QCursor::pos(), hint, this);
    }
    // The timer follows the engine's timerRunning flag. It is started only when inactive, so
    // repeated syncs do not restart its interval.
    if (v.timerRunning && !timer_->isActive())
        timer_->start();
    else if (!v.timerRunning)
        timer_->stop();
    // Stored after the hint comparison so the next sync compares with this one; paintEvent draws
    // the band, outlines and rubber wire from it.
    shown_ = v;
    // Engine calls can move objects beyond the former extent, so the widget size is recomputed
    // each time.
    PageChanged();
    update();
    openRequests();
}

void TSheetView::openRequests()
{
    // At most one request with an object is acted on per sync: every branch returns, and the
    // remaining requests of the batch are not kept.
    for (const TEditorRequest& r : editor_.TakeRequests()) {
        if (!r.object)
            continue;
        switch (r.kind) {
        case TEditorKind::Properties:
            if (runProperties)
                runProperties(editor_, r);
            update();
            return; // the engine was called: the other requests' objects may be gone
        case TEditorKind::LinkEditor: openLinkEditor(r); return;
        case TEditorKind::CommentEditor: openCommentEditor(r); return;
        case TEditorKind::LinkMenu: openLinkMenu(r); return;
        case TEditorKind::BreakpointDialog:
            if (runBreakpoint)
                runBreakpoint(static_cast<TPin&>(*r.object));
            update();
            return;
        }
    }
}

// In-place editors.

void TSheetView::openLinkEditor(const TEditorRequest& r)
{
    // An editor already open is first cancelled, which restores its original text and commits it.
    CancelInPlace();
    auto& link = static_cast<TOdkaz&>(*r.object);
    auto* combo = new QComboBox(this);
    combo->setEditable(true);
    // Typed text is not added to the list, whose entries come only from the link.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(kLinkEditorEntries);
    combo->setFixedWidth(kLinkEditorWidth);
    for (const std::string& entry : link.EditorList())
        combo->addItem(toUnicode(entry));
    inPlaceOriginal_ = link.EditorText();
    combo->setEditText(toUnicode(inPlaceOriginal_));
    combo->lineEdit()->selectAll();
    combo->installEventFilter(new TInPlaceKeys(this, false));
    // The filter goes on the line edit too, because it holds the focus and receives the keys.
    combo->lineEdit()->installEventFilter(new TInPlaceKeys(this, false));
    combo->move(FromSheet(QPoint(link.x, link.y)));
    inPlace_ = combo;
    inPlaceKind_ = TEditorKind::LinkEditor;
    // Kept so that a commit or cancel knows which object and which kind of editor it answers.
    inPlaceRequest_ = r;
    combo->show();
    combo->setFocus();
}

void TSheetView::openCommentEditor(const TEditorRequest& r)
{
    CancelInPlace();
    auto& comment = static_cast<TKoment&>(*r.object);
    auto* edit = new QPlainTextEdit(this);
    inPlaceOriginal_ = comment.Name();
    edit->setPlainText(toUnicode(inPlaceOriginal_));
    edit->installEventFilter(new TInPlaceKeys(this, true));
    edit->setFont(TSheetPainter::SheetFont());
    // 120 x 80 for a small comment, else its size and room for both bars.
    const int width = comment.width < kCommentMinWidth ? kCommentEditorWidth : comment.width + kCommentBars;
    // Example: a 100 x 60 comment gets a 120 x 80 editor, a 200 x 90 one gets 218 x 108.
    const int height = comment.height < kCommentMinHeight ? kCommentEditorHeight : comment.height + kCommentBars;
    // No wrapping and permanent scroll bars keep the editor's size fixed whatever the text.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setGeometry(QRect(FromSheet(QPoint(comment.x, comment.y)), QSize(width, height)));
    inPlace_ = edit;
    inPlaceKind_ = TEditorKind::CommentEditor;
    inPlaceRequest_ = r;
    edit->show();
    edit->setFocus();
}

void TSheetView::closeInPlace()
{
    if (QWidget* w = inPlace_) {
        inPlace_ = nullptr;
        w->hide();
        // Deferred deletion, because closeInPlace can run from the editor's own key filter, where
        // deleting the editor at once would free the object handling the event.
        w->deleteLater();
    }
    giveFocusToTabs();
}

bool TSheetView::CommitInPlace()
{
    // No open editor counts as success, so edit-menu commands and drags go ahead.
    if (!inPlace_)
        return true;
    // With the sheet gone, the editor is discarded without calling the engine.
    if (!ready()) {
        closeInPlace();
        return true;
    }
    if (inPlaceKind_ == TEditorKind::LinkEditor) {
        auto* combo = static_cast<QComboBox*>(inPlace_.data());
        auto& link = static_cast<TOdkaz&>(*inPlaceRequest_.object);
        // When LinkEdited refuses the text, the editor stays open with the focus, and sync shows
        // what the engine now reports.
        if (!editor_.LinkEdited(link, fromUnicode(combo->currentText()))) {
            combo->setFocus();
            sync();
            return false;
        }
    } else {
        auto* edit = static_cast<QPlainTextEdit*>(inPlace_.data());
        // The comment editor's text is always accepted.
        editor_.CommentEdited(static_cast<TKoment&>(*inPlaceRequest_.object), commentText(edit->toPlainText()));
    }
    closeInPlace();
    sync();
    return true;
}

void TSheetView::CancelInPlace()
{
    if (!inPlace_)
        return;
    // Leaving the editor keeps the object's text (and ends the step).
    if (inPlaceKind_ == TEditorKind::LinkEditor)
        static_cast<QComboBox*>(inPlace_.data())->setEditText(toUnicode(inPlaceOriginal_));
    else
        static_cast<QPlainTextEdit*>(inPlace_.data())->setPlainText(toUnicode(inPlaceOriginal_));
    // Cancelling commits the original text, so the engine still ends its step. If even that is
    // refused, the editor is closed anyway.
    if (!CommitInPlace())
        closeInPlace();
}

void TSheetView::openLinkMenu(const TEditorRequest& r)
{
    // The menu and the dialogs it opens are modal: nothing calls the engine
    // while they are up, so the link stays valid until its command runs.
    auto& link = static_cast<TOdkaz&>(*r.object);
    QMenu menu(this);
    std::map<QAction*, std::string> commands;
    // Ids missing from kLinkMenu are skipped; the format id becomes a submenu instead of a single
    // action.
    for (const std::string& id : link.MenuEntries()) {
        const auto entry = std::find_if(std::begin(kLinkMenu), std::end(kLinkMenu),
                                        [&](const TLinkMenuEntry& e) { return e.id == id; });
        if (entry == std::end(kLinkMenu))
            continue;
        const QString caption = QString::fromUtf8(entry->caption.data(), qsizetype(entry->caption.size()));
        // One checkable action per TOdkaz::kFormatMenu row, checked when its code equals the
        // link's format. The command carries the row index, e.g. "format:2".
        if (id == "OdkazFormat") {
            QMenu* formats = menu.addMenu(caption);
            for (std::size_t i = 0; i < TOdkaz::kFormatMenu.size(); ++i) {
                const TFormatEntry& f = TOdkaz::kFormatMenu[i];
                QAction* a = formats->addAction(toUnicode(std::string(f.caption)));
                a->setCheckable(true);
                a->setChecked(f.code == link.format);
                commands[a] = "format:" + std::to_string(i);
            }
            continue;
        }
        commands[menu.addAction(caption)] = id;
    }
    if (watchLink) {
        menu.addSeparator();
        commands[menu.addAction(toUnicode(kWatch))] = "watch";
    }
    QAction* chosen = menu.exec(mapToGlobal(FromSheet(QPoint(r.x, r.y))));
    if (!chosen || !commands.count(chosen) || !ready())
        return;
    const std::string command = commands[chosen];
    TLinkRegistry& links = project_.links;
    TOdkaz* goTo = nullptr;
    // rfind at position 0 tests the prefix; substr(7) skips the seven characters of "format:", so
    // "format:2" selects row 2.
    if (command.rfind("format:", 0) == 0) {
        editor_.ChooseLinkFormat(link, std::stoul(command.substr(7)));
    } else if (command == "watch") {
        watchLink(link);
    } else if (command == "OdkazUpravit") {
        // Reopens the link editor at the menu's position through a built request, and returns at
        // once so the new editor keeps the focus.
        openLinkEditor(TEditorRequest { TEditorKind::LinkEditor, &link, r.x, r.y });
        return;
    } else if (command == "OdkazPrezdivka") {
        bool ok = false;
        const QString alias = QInputDialog::getText(this, toUnicode(kAliasTitle),
                                                    toUnicode(kAliasPrompt) + toUnicode(link.Name()) + QStringLiteral(" :"),
                                                    QLineEdit::Normal, toUnicode(link.alias), &ok);
        // Any confirmed alias is set, an empty one included; a rename below also needs a non-empty
        // name.
        if (ok)
            editor_.SetLinkAlias(link, fromUnicode(alias));
    } else if (command == "OdkazPrejmenovat") {
        bool ok = false;
        const std::string oldName = link.Name();
        const QString name = QInputDialog::getText(this, toUnicode(kRenameTitle), toUnicode(kRenamePrompt) + toUnicode(oldName),
                                                   QLineEdit::Normal, toUnicode(oldName), &ok);
        if (ok && !name.isEmpty())
            editor_.RenameLinks(oldName, fromUnicode(name));
    } else if (command == "OdkazZdroj") {
        // The navigation commands only look up a target link; none found leaves goTo null and
        // nothing moves.
        goTo = links.Source(link);
    } else if (command == "OdkazCil") {
        goTo = links.Target(link);
    } else if (command == "OdkazNasledujici") {
        goTo = links.Next(link);
    } else if (command == "OdkazPredchozi") {
        goTo = links.Previous(link);
    } else if (command == "OdkazDuplicitni") {
        goTo = links.NextDuplicate(link);
    }
    if (goTo) {
        // The running interaction is finished before the project moves to the target. The view
        // scrolls only when the target lies on its own sheet.
        editor_.Finish();
        project_.GoTo(*goTo);
        if (goTo->sheet == sheet_)
            Reveal(*goTo);
    }
    sync();
}

void TSheetView::Reveal(const TPrvek& object)
{
    // Expects the widget chain view, viewport, QScrollArea; with any other parent, Reveal does
    // nothing.
    QWidget* viewport = parentWidget();
    auto* scroll = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!scroll)
        return;
    const QPoint at = FromSheet(QPoint(object.x + object.width / 2, object.y + object.height / 2));
    // The object's centre is kept visible with a margin of half its zoomed size plus 50 pixels: a
    // 40-pixel-wide object at zoom 2 gets 90.
    scroll->ensureVisible(at.x(), at.y(), int(object.width * zoom_) / 2 + 50, int(object.height * zoom_) / 2 + 50);
}

void TSheetView::giveFocusToTabs()
{
    // Raised while the focus is handed over, so focusOutEvent does not finish the engine's
    // interaction.
    givingFocus_ = true;
    if (focusTabs)
        focusTabs();
    else
        setFocus(Qt::OtherFocusReason);
    givingFocus_ = false;
}

bool TSheetView::openWatchMenu(const TMouseEvent& e, QPoint at)
{
    if (!watchItem)
        return false;
    // Pointers are taken now: the menu is modal and nothing calls the engine
    // while it is up.
    std::vector<TItem*> items;
    // A pin offers its one item, another kind of wire offers nothing, and a spot off the wires
    // offers the items of the element there.
    TBod* wire = editor_.WireAt(e.x, e.y);
    if (TPin* pin = wire ? wire->AsPin() : nullptr) {
        items.push_back(pin->item);
    } else if (!wire) {
        if (TGrafPrvek* element = editor_.ElementAt(e.x, e.y))
            for (const auto& item : element->items)
                items.push_back(item.get());
    }
    // False lets the right click go on to the engine.
    if (items.empty())
        return false;
    // The trends name their signals by alias: items without one are shown,
    // not offered.
    QMenu menu(this);
    std::map<QAction*, TItem*> chosen;
    // A single item gets a direct entry; several get a submenu, so each can be named.
    if (items.size() == 1) {
        TItem* item = items.front();
        QAction* a = menu.addAction(toUnicode(item->alias.empty() ? std::string(kWatch) + std::string(kNoAlias) : std::string(kWatch)));
        a->setEnabled(!item->alias.empty());
        chosen[a] = item;
    } else {
        // Each entry reads "alias (name)", or just the name when there is no alias, and is
        // disabled then.
        QMenu* sub = menu.addMenu(toUnicode(kWatch));
        for (TItem* item : items) {
            const std::string name = item->alias.empty() ? item->Name() : item->alias + " (" + item->Name() + ")";
            QAction* a = sub->addAction(toUnicode(name));
            a->setEnabled(!item->alias.empty());
            chosen[a] = item;
        }
    }
    QAction* action = menu.exec(mapToGlobal(at));
    // ready is tested again because the menu ran its own event loop.
    if (action && chosen.count(action) && ready())
        watchItem(*chosen[action]);
    // True even when nothing was chosen: the click was used by the menu and does not reach the
    // engine.
    return true;
}

// The edit menu.

void TSheetView::Undo()
{
    // A link text the engine refuses stops the command and leaves the editor open; the same holds
    // for the other edit commands.
    if (!CommitInPlace() || !ready())
        return;
    editor_.Undo();
    sync();
}

void TSheetView::Redo()
{
    if (!CommitInPlace() || !ready())
        return;
    editor_.Redo();
    sync();
}

void TSheetView::Copy()
{
    if (!CommitInPlace() || !ready())
        return;
    editor_.Copy();
    sync();
}

void TSheetView::Paste()
{
    if (!CommitInPlace() || !ready())
        return;
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    QPoint at;
    // The mouse position is used when it is over this view; otherwise the visible top left plus
    // the border is used. Both are clamped at 0, so a point in the border pastes at the sheet's
    // edge.
    if (rect().contains(mouse) && underMouse())
        at = ToSheet(mouse);
    else
        at = ToSheet(visibleRegion().boundingRect().topLeft() + QPoint(kBorder, kBorder));
    editor_.Paste(std::max(at.x(), 0), std::max(at.y(), 0));
    sync();
}

void TSheetView::DeleteSelection()
{
    if (!CommitInPlace() || !ready())
        return;
    editor_.DeleteSelection();
    sync();
}

void TSheetView::Escape()
{
    // With an editor open, Esc only cancels the editor; the engine's interaction is not finished.
    if (inPlace_) {
        CancelInPlace();
        return;
    }
    if (!ready())
        return;
    editor_.Finish();
    sync();
}

// Each parent change installs this view as a filter on the new parent, the scroll area's viewport,
// so its resizes reach visibleChanged. Errors thrown by any handler are caught here and shown, and
// the event counts as handled.
bool TSheetView::event(QEvent* event)
{
    // The scroll area's viewport: its size is what is visible as well.
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    try {
        return QWidget::event(event);
    } catch (const Error& e) {
        if (tell)
            tell(toUnicode(e.message()));
        return true;
    }
}

// Painting.

void TSheetView::paintEvent(QPaintEvent* event)
{
    ++paints_;
    const TPageSetup& page = project_.page;
    QPainter p(this);
    // The whole dirty area gets the ground colour, then the paper, so a view whose sheet is gone
    // still shows a blank page.
    p.fillRect(event->rect(), kGround);
    const QRectF paper(kBorder, kBorder, page.width * zoom_, page.height * zoom_);
    p.fillRect(paper, Qt::white);
    if (!Alive())
        return;
    TPaintOptions o;
    o.scale = zoom_;
    o.offset = QPointF(kBorder, kBorder);
    const QRectF dirty = QRectF(event->rect()).translated(-kBorder, -kBorder);
    // The dirty rectangle in sheet pixels, widened by one pixel on each side to cover rounding.
    // Example: widget x 48, width 20 at zoom 2 gives x (40 / 2) - 1 = 19 and width 10 + 2 = 12.
    o.clip = QRectF(dirty.x() / zoom_ - 1, dirty.y() / zoom_ - 1, dirty.width() / zoom_ + 2, dirty.height() / zoom_ + 2);
    o.showValues = project_.showValues;
    o.grid = project_.page.grid;
    o.online = project_.online;
    // Freshness matters only online; offline the painter gets no callback.
    if (project_.online)
        o.fresh = fresh;
    painter_.Paint(p, *sheet_, o);

    // What the engine shows over the sheet, in sheet pixels.
    p.translate(kBorder, kBorder);
    p.scale(zoom_, zoom_);
    p.setBrush(Qt::NoBrush);
    // Width 0 is a cosmetic pen: one device pixel thick at any zoom.
    QPen dotted(Qt::black, 0, Qt::DotLine);
    p.setPen(dotted);
    if (shown_.band)
        p.drawRect(rectOf(*shown_.band));
    for (const TEditRect& r : shown_.outlines)
        p.drawRect(rectOf(r));
    if (shown_.dropOutline)
        p.drawRect(rectOf(*shown_.dropOutline));
    if (shown_.rubberWire) {
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(QPoint(shown_.wireFromX, shown_.wireFromY), QPoint(shown_.wireToX, shown_.wireToY));
    }
}

bool TSheetView::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes of the viewport change the visible area even when the view itself keeps its size.
    if (watched == parentWidget() && event->type() == QEvent::Resize && visibleChanged)
        visibleChanged();
    return QWidget::eventFilter(watched, event);
}

bool TSheetView::staleHint() const
{
    // Offline, with no freshness callback or with the sheet gone, no hint is stale. Otherwise it
    // looks at the pin under mouseAt_, set in mouseMoveEvent.
    if (!project_.online || !fresh || !Alive())
        return false;
    const TBod* wire = editor_.WireAt(mouseAt_.x(), mouseAt_.y());
    const TPin* pin = wire ? wire->AsPin() : nullptr;
    return pin && !fresh(pin->SignalAddress(), pin->SignalSize());
}

// The scroll area scrolls by moving the view; zooming resizes it.
void TSheetView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (visibleChanged)
        visibleChanged();
}

void TSheetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (visibleChanged)
        visibleChanged();
}

QRect TSheetView::VisibleArea() const
{
    const QRect shown = visibleRegion().boundingRect();
    if (shown.isEmpty())
        return {};
    // The point one pixel past the last visible pixel is mapped, so the last partly visible sheet
    // pixel is included.
    return QRect(ToSheet(shown.topLeft()), ToSheet(shown.bottomRight() + QPoint(1, 1)));
}

// Mouse and keys.

void TSheetView::mousePressEvent(QMouseEvent* event)
{
    if (inPlace_) {
        CommitInPlace(); // the click only closes the editor
        return;
    }
    // Middle and other buttons are ignored.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    if (!ready())
        return;
    const TMouseEvent e = mouseEvent(*event);
    // Only Shift alone with the right button opens the watch menu; when nothing can be watched,
    // the click goes on to the engine.
    if (e.button == TMouseButton::Right && e.modifiers.shift && !e.modifiers.ctrl && !e.modifiers.alt
        && openWatchMenu(e, event->position().toPoint()))
        return;
    // A plain left click on empty space (a junction, a band, a new bend)
    // leaves the focus with the sheet tabs.
    const bool onEmpty = !project_.online && e.button == TMouseButton::Left && !e.modifiers.ctrl
        && !editor_.ObjectAt(e.x, e.y);
    // onEmpty is computed before Press, because Press may put an object at that spot.
    setFocus(Qt::MouseFocusReason);
    editor_.Press(e);
    sync();
    // When Press opened an in-place editor, the focus stays with that editor.
    if (onEmpty && !inPlace_)
        giveFocusToTabs();
}

void TSheetView::mouseMoveEvent(QMouseEvent* event)
{
    if (inPlace_ || !ready())
        return;
    // Stored for staleHint, which runs during sync.
    mouseAt_ = ToSheet(event->position());
    editor_.Move(mouseEvent(*event));
    sync();
}

void TSheetView::mouseReleaseEvent(QMouseEvent* event)
{
    if (inPlace_ || !ready())
        return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    editor_.Release(mouseEvent(*event));
    sync();
}

void TSheetView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (inPlace_ || !ready() || event->button() != Qt::LeftButton)
        return;
    editor_.DoubleClick(mouseEvent(*event));
    sync();
}

void TSheetView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event); // the scroll area scrolls
        return;
    }
    // One notch is 120 units; smaller touchpad deltas give 0 steps and leave the zoom unchanged.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        SetZoom(zoom_ * std::pow(kZoomStep, steps));
    event->accept();
}

void TSheetView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Escape();
        return;
    }
    // Handles Ctrl+0 while the view holds the focus, besides the window-wide shortcut set up in
    // the constructor.
    if (event->key() == Qt::Key_0 && event->modifiers() & Qt::ControlModifier) {
        SetZoom(1.0);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSheetView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Another window coming up (a dialog, a menu) keeps the interaction, as
    // does the focus handed to the sheet tabs; the user going elsewhere ends
    // it.
    if (inPlace_ || givingFocus_ || event->reason() == Qt::PopupFocusReason
        || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Losing the focus to elsewhere ends a wire, move or band in progress.
    if (ready()) {
        editor_.Finish();
        sync();
    }
}

// Drops from the library window.

void TSheetView::dragOver(QDropEvent* event)
{
    // Only drags carrying a module name in the library's format are considered. The engine decides
    // whether the spot accepts the module, and an unknown name is ignored.
    if (!event->mimeData()->hasFormat(TModulePicture::kMimeType) || !ready()) {
        event->ignore();
        return;
    }
    const std::string name = event->mimeData()->data(TModulePicture::kMimeType).toStdString();
    const TPrototyp* prototype = project_.Library().find(name);
    const QPoint at = ToSheet(event->position());
    if (prototype && editor_.DragOver(*prototype, at.x(), at.y()))
        event->acceptProposedAction();
    else
        event->ignore();
    sync();
}

void TSheetView::dragEnterEvent(QDragEnterEvent* event)
{
    // An open editor is answered before the drag starts calling the engine.
    CommitInPlace();
    dragOver(event);
}

void TSheetView::dragMoveEvent(QDragMoveEvent* event) { dragOver(event); }

void TSheetView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (!ready())
        return;
    editor_.DragLeave();
    sync();
}

void TSheetView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(TModulePicture::kMimeType) || !ready())
        return;
    const std::string name = event->mimeData()->data(TModulePicture::kMimeType).toStdString();
    const QPoint at = ToSheet(event->position());
    try {
        // An Error thrown by Drop is shown through tell, and the view still syncs and returns the
        // focus.
        if (editor_.Drop(name, at.x(), at.y()))
            event->acceptProposedAction();
    } catch (const Error& e) {
        if (tell)
            tell(toUnicode(e.message()));
    }
    sync();
    giveFocusToTabs();
}

} // namespace qx
