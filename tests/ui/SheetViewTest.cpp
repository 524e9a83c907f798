// The sheet view driven by real mouse events on the offscreen platform:
// drops from the library, wiring, the rubber band, dragging, copy and
// paste with undo and redo, the properties dialog and the link editor,
// checked on the project text.

#include "Error.h"
#include "TEditHistory.h"
#include "TElementProperties.h"
#include "TFontMeasurer.h"
#include "Cp1250.h"
#include "TGrafPrvek.h"
#include "TKoment.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TModulePicture.h"
#include "TProjekt.h"
#include "TPropertiesDialog.h"
#include "TSchema.h"
#include "TSheetEditor.h"
#include "TSheetPainter.h"
#include "TSheetView.h"
#include "TTokens.h"
#include "TextFile.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace qx;

namespace {

const char* const kEmpty = "project \"edit\"{\n loop=5;\n pbadr=1;\n scheme \"List1\"{\n  title List1\n  author \n"
                           "  docnum \n  revision \n }\n}\n";

struct Messages : TModelEvents {
    void Message(const std::string& text) override { told.push_back(text); }
    std::vector<std::string> told;
};

} // namespace

class SheetViewTest : public QObject {
    Q_OBJECT

    TLibrary library_;
    std::unique_ptr<TFontMeasurer> measurer_;
    Messages messages_;
    std::unique_ptr<TProjekt> project_;
    std::unique_ptr<TEditHistory> history_;
    std::unique_ptr<TSheetEditor> editor_;
    std::unique_ptr<QScrollArea> scroll_;
    TSheetView* view_ = nullptr;

    std::string text() const
    {
        std::vector<std::string> lines;
        project_->Write(lines);
        return joinLines(lines);
    }
    // A widget position of the sheet point.
    QPoint at(int x, int y) const { return view_->FromSheet(QPoint(x, y)); }
    void click(int x, int y, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(view_, b, m, at(x, y));
    }
    void drag(int x0, int y0, int x1, int y1)
    {
        QTest::mousePress(view_, Qt::LeftButton, {}, at(x0, y0));
        QMouseEvent move(QEvent::MouseMove, at(x1, y1), view_->mapToGlobal(at(x1, y1)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view_, &move);
        QTest::mouseRelease(view_, Qt::LeftButton, {}, at(x1, y1));
    }
    // A drag from the library window arriving at the sheet point.
    bool drop(const char* module, int x, int y)
    {
        QMimeData data;
        data.setData(TModulePicture::kMimeType, QByteArray(module));
        // Delivered to the widget itself: without a drag in progress the
        // application would not route drag events.
        QObject* target = view_;
        QDragEnterEvent enter(at(x, y), Qt::CopyAction, &data, Qt::LeftButton, {});
        target->event(&enter);
        QDragMoveEvent over(at(x, y), Qt::CopyAction, &data, Qt::LeftButton, {});
        target->event(&over);
        if (!over.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at(x, y)), Qt::CopyAction, &data, Qt::LeftButton, {});
        target->event(&dropped);
        return dropped.isAccepted();
    }
    // Two gates wired output to input.
    void twoWiredGates()
    {
        QVERIFY(drop("G2", 104, 104));
        QVERIFY(drop("G2", 304, 104));
        click(128, 104); // the first gate's output
        click(280, 96);  // the second gate's input A
    }

private slots:
    void initTestCase()
    {
        measurer_ = std::make_unique<TFontMeasurer>(TSheetPainter::SheetFont());
        const std::string error = loadLibrary(library_, std::filesystem::path(QUORIX_SOURCE_DIR) / "tests/edit/data/lib");
        QVERIFY2(error.empty(), error.c_str());
    }

    void init()
    {
        project_ = std::make_unique<TProjekt>(&library_);
        project_->SetMeasurer(measurer_.get());
        project_->SetEvents(&messages_);
        TTokens tokens(kEmpty);
        project_->ReadBlock(tokens);
        project_->ShowSheet(project_->sheets.front().get());
        history_ = std::make_unique<TEditHistory>(*project_);
        history_->MarkSaved();
        editor_ = std::make_unique<TSheetEditor>(*project_, *history_);
        scroll_ = std::make_unique<QScrollArea>();
        view_ = new TSheetView(*editor_, *project_->current);
        scroll_->setWidget(view_);
        scroll_->resize(900, 700);
        scroll_->show();
        QVERIFY(QTest::qWaitForWindowExposed(scroll_.get()));
    }

    void cleanup()
    {
        messages_.told.clear();
        scroll_.reset();
        editor_.reset();
        history_.reset();
        project_.reset();
    }

    void dropsAndWiresModules()
    {
        twoWiredGates();
        const std::string t = text();
        QVERIFY2(t.find("module[0]=G2(80,88)") != std::string::npos, t.c_str());
        QVERIFY2(t.find("module[1]=G2(280,88)") != std::string::npos, t.c_str());
        QVERIFY2(t.find("pin[1:A]->pin[0:Q]") != std::string::npos, t.c_str());
        // An unknown module is refused while dragging.
        QVERIFY(!drop("NoSuchModule", 500, 300));
        QCOMPARE(project_->current->elements.size(), std::size_t(2));
    }

    // A click on the wire puts a junction on the grid into it; one 6 pixels
    // beside it only starts a band.
    void clickOnAWireInsertsAJunction()
    {
        twoWiredGates(); // Q (128,104) to A (280,96)
        const std::string wired = text();
        click(204, 106);
        QCOMPARE(text(), wired);
        click(204, 100);
        const std::string t = text();
        QVERIFY2(t.find("point[0]=(200,96)") != std::string::npos, t.c_str());
        QVERIFY2(t.find("pin[1:A]->point[0]") != std::string::npos, t.c_str());
        QVERIFY2(t.find("point[0]->pin[0:\"Q\"]") != std::string::npos, t.c_str());
        QVERIFY(t.find("pin[1:A]->pin[0:Q]") == std::string::npos);
        // The junction bends the wire: selected and dragged down by 32, it
        // stays joined.
        click(200, 96);
        drag(200, 96, 200, 128);
        const std::string bent = text();
        QVERIFY2(bent.find("point[0]=(200,128)") != std::string::npos, bent.c_str());
        QVERIFY(bent.find("pin[1:A]->point[0]") != std::string::npos);
        view_->Undo();
        view_->Undo();
        QCOMPARE(text(), wired);
    }

    // A right click on empty space makes a comment with its editor: 120 x 80
    // with both scroll bars, Enter a new line, Ctrl+Enter answers. Opened
    // again on a comment larger than that, the editor is the comment's size
    // plus 18; emptied, the comment goes.
    void commentEditorWritesAndDeletes()
    {
        click(200, 300, {}, Qt::RightButton);
        auto* edit = qobject_cast<QPlainTextEdit*>(view_->InPlaceEditor());
        QVERIFY(edit);
        QCOMPARE(edit->size(), QSize(120, 80));
        QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        const std::string first = "Čerpadlo se zapíná pod hladinou dvě stě a vypíná nad osm set";
        edit->insertPlainText(QString::fromUtf8(first.c_str()));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "druhy");
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!view_->InPlaceEditor());
        std::string t = text();
        QVERIFY2(t.find(fromUnicode(QString::fromUtf8(first.c_str()))) != std::string::npos, t.c_str());
        QVERIFY2(t.find(">druhy") != std::string::npos, t.c_str());
        const TKoment& comment = *project_->current->comments.front();
        QVERIFY(comment.width >= 111);

        QTest::mouseDClick(view_, Qt::LeftButton, {}, at(comment.x + 4, comment.y + 4));
        edit = qobject_cast<QPlainTextEdit*>(view_->InPlaceEditor());
        QVERIFY(edit);
        QCOMPARE(edit->width(), comment.width + 18);
        QCOMPARE(edit->height(), comment.height < 71 ? 80 : comment.height + 18);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!view_->InPlaceEditor());
        QVERIFY(project_->current->comments.empty());
        QVERIFY(text().find("remark") == std::string::npos);
    }

    void bandSelectsAndDragMovesThenUndoRedo()
    {
        twoWiredGates();
        const std::string wired = text();
        drag(240, 40, 400, 200); // a band around the second gate only
        QCOMPARE(project_->current->selection.size(), std::size_t(1));
        // Dragging the selection 40 to the right: outlines while moving, the
        // move applied at release.
        QTest::mousePress(view_, Qt::LeftButton, {}, at(300, 100));
        QMouseEvent move(QEvent::MouseMove, at(340, 100), view_->mapToGlobal(at(340, 100)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view_, &move);
        QVERIFY(!editor_->View().outlines.empty());
        QTRY_VERIFY(text() != wired); // the 75 ms timer applies the step once the mouse rests
        QTest::mouseRelease(view_, Qt::LeftButton, {}, at(340, 100));
        const std::string moved = text();
        QVERIFY2(moved.find("module[1]=G2(320,88)") != std::string::npos, moved.c_str());
        QVERIFY2(moved.find("pin[1:A]->pin[0:Q]") != std::string::npos, moved.c_str());

        view_->Undo();
        QCOMPARE(text(), wired);
        view_->Redo();
        QCOMPARE(text(), moved);
    }

    void copyPasteUndoRedo()
    {
        twoWiredGates();
        drag(40, 40, 400, 200); // both gates and their wire
        const std::string before = text();
        view_->Copy();
        view_->Paste();
        const std::string pasted = text();
        // With the mouse away, at the view's top left; the sheet sorts by x.
        QVERIFY2(pasted.find("module[0]=G2(8,8)") != std::string::npos, pasted.c_str());
        QVERIFY2(pasted.find("module[2]=G2(208,8)") != std::string::npos, pasted.c_str());
        QVERIFY2(pasted.find("pin[2:A]->pin[0:Q]") != std::string::npos, pasted.c_str());
        QVERIFY2(pasted.find("pin[3:A]->pin[1:Q]") != std::string::npos, pasted.c_str());
        view_->Undo();
        QCOMPARE(text(), before);
        view_->Redo();
        QCOMPARE(text(), pasted);
    }

    void propertiesDialogAppliesRows()
    {
        QVERIFY(drop("G2", 104, 104));
        bool shown = false;
        view_->runProperties = [&](TSheetEditor& engine, TEditorRequest request) {
            TPropertiesDialog dialog(engine, static_cast<TGrafPrvek&>(*request.object), view_);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Vlastnosti prvku G2"));
            QTableWidget* table = dialog.Table(TElementProperties::Parameters);
            QVERIFY(table);
            QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Název"));
            QCOMPARE(table->rowHeight(0), TElementProperties::kRowHeight);
            // A bad row and a good one: the first's message, the second stored.
            for (int r = 0; r < table->rowCount(); ++r) {
                auto* value = static_cast<QLineEdit*>(table->cellWidget(r, 1));
                if (table->item(r, 0)->text() == QStringLiteral("P :"))
                    value->setText(QStringLiteral("1+"));
                if (table->item(r, 0)->text() == QStringLiteral("N :"))
                    value->setText(QStringLiteral("12"));
            }
            dialog.findChild<QPushButton*>(QStringLiteral("Potvrdit"))->click();
            shown = true;
        };
        QTest::mouseDClick(view_, Qt::LeftButton, {}, at(104, 104));
        QVERIFY(shown);
        const std::string t = text();
        QVERIFY2(t.find("item P=5") != std::string::npos, t.c_str());
        QVERIFY2(t.find("item N/=12") != std::string::npos, t.c_str());
        QCOMPARE(messages_.told.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(messages_.told[0]).startsWith(QStringLiteral("P: ")));
        view_->Undo();
        QVERIFY(text().find("item N/=1\n") != std::string::npos || text().find("item N/=1\r") != std::string::npos);
    }

    void escapeCancelsAWireAndZoomKeepsSheetCoordinates()
    {
        twoWiredGates();
        click(280, 112); // from the second gate's input B
        QMouseEvent move(QEvent::MouseMove, at(200, 200), view_->mapToGlobal(at(200, 200)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view_, &move);
        QVERIFY(editor_->View().rubberWire);
        QTest::keyClick(view_, Qt::Key_Escape);
        QVERIFY(!editor_->View().rubberWire);
        QCOMPARE(project_->current->wiring, nullptr);

        // Twice the size: the same sheet points still hit the same pins.
        const QSize normal = view_->size();
        QWheelEvent wheel(QPointF(at(10, 10)), view_->mapToGlobal(QPointF(at(10, 10))), {}, QPoint(0, 360),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_, &wheel);
        QVERIFY(view_->Zoom() > 1.9);
        QVERIFY(view_->width() > normal.width());
        const std::string before = text();
        click(128, 104);
        click(280, 112); // output Q to input B of the second gate
        QVERIFY(text() != before);
        QVERIFY2(text().find("pin[1:B]->pin[0:Q]") != std::string::npos, text().c_str());
        QTest::keyClick(view_, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view_->Zoom(), 1.0);
        QCOMPARE(view_->size(), normal);
    }

    void linkEditorLabelsANewLink()
    {
        click(400, 304, Qt::ControlModifier, Qt::RightButton);
        auto* combo = qobject_cast<QComboBox*>(view_->InPlaceEditor());
        QVERIFY(combo);
        QCOMPARE(combo->width(), 177);
        QCOMPARE(combo->maxVisibleItems(), 30);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "run");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QVERIFY(!view_->InPlaceEditor());
        const std::string t = text();
        QVERIFY2(t.find("run") != std::string::npos, t.c_str());

        // Its pop-up menu by caption; "Upravit" opens the editor again.
        QStringList captions;
        QTimer::singleShot(0, this, [&captions] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* a : menu->actions())
                captions << a->text();
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Upravit"))
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        click(404, 308, {}, Qt::RightButton);
        QCOMPARE(captions, QStringList({ "Upravit", "Přejmenovat", "Zdroj", "Předchozí", "Následující", "Alias", "Formát" }));
        QTRY_VERIFY(qobject_cast<QComboBox*>(view_->InPlaceEditor()));
        QTest::keyClick(view_->InPlaceEditor()->focusWidget() ? view_->InPlaceEditor()->focusWidget() : view_->InPlaceEditor(),
                        Qt::Key_Escape);
        QVERIFY(!view_->InPlaceEditor());
        QCOMPARE(text(), t);
        view_->Undo();
        QVERIFY(text().find("run") == std::string::npos);
    }
};

QTEST_MAIN(SheetViewTest)
#include "SheetViewTest.moc"
