// The library window: the flow layout of a page, one page per group with
// the modules in reading order, the pictures as drag sources, and the main
// window's check mark.

#include "UiFixture.h"

#include "TKnihovna_prvku.h"
#include "TModulePicture.h"
#include "TPrototyp.h"

#include <QAction>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>

using namespace qx;
using qx::test::UiFixture;

class LibraryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void flowLayout();
    void pagesPerGroup();
    void checkMarkFollowsWindow();
};

void LibraryWindowTest::flowLayout()
{
    const std::vector<QSize> three(3, QSize(40, 40));
    const auto flow = TKnihovna_prvku::FlowLayout(three, 120);
    QCOMPARE(flow.positions, (std::vector<QPoint> { { 9, 9 }, { 58, 9 }, { 9, 58 } }));
    QCOMPARE(flow.bottom, 107);
    QCOMPARE(flow.widest, 40);

    // A picture wider than the page still gets a row of its own; rows take
    // the tallest picture's bottom.
    const auto wide = TKnihovna_prvku::FlowLayout({ QSize(30, 10), QSize(200, 50), QSize(30, 80) }, 120);
    QCOMPARE(wide.positions, (std::vector<QPoint> { { 9, 9 }, { 9, 28 }, { 9, 87 } }));
    QCOMPARE(wide.bottom, 176);
    QCOMPARE(wide.widest, 200);

    const auto none = TKnihovna_prvku::FlowLayout({}, 120);
    QCOMPARE(none.bottom, 9);
    QCOMPARE(none.widest, 9);
}

void LibraryWindowTest::pagesPerGroup()
{
    UiFixture f;
    f.copyWorkspace();
    TKnihovna_prvku window(f.library);
    QVERIFY(window.Load(f.startDir(), nullptr).empty());
    QCOMPARE(window.PageCount(), int(f.library.groups().size()));
    for (int i = 0; i < window.PageCount(); ++i) {
        const TLibrary::Group& group = f.library.groups()[size_t(i)];
        const auto pictures = window.Pages()->widget(i)->findChildren<TModulePicture*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(size_t(pictures.size()), group.modules.size());
        for (qsizetype k = 0; k < pictures.size(); ++k)
            QCOMPARE(&pictures[k]->Prototype(), group.modules[size_t(k)]);
    }
    window.resize(297, 373);
    window.show();
    window.SetPage(0);
    const auto pictures = window.Pages()->widget(0)->findChildren<TModulePicture*>(Qt::FindDirectChildrenOnly);
    QVERIFY(!pictures.isEmpty());
    QCOMPARE(pictures[0]->pos(), QPoint(9, 9));

    std::unique_ptr<QMimeData> data(TModulePicture::MimeData(pictures[0]->Prototype()));
    QCOMPARE(data->data(TModulePicture::kMimeType).toStdString(), pictures[0]->Prototype().name);

    // In the narrow window the last group is reached by the tab row's right
    // arrow, then a click on its tab.
    QTabBar* bar = window.Pages()->tabBar();
    const int last = bar->count() - 1;
    QVERIFY(bar->width() <= window.width());
    QVERIFY(!bar->rect().contains(bar->tabRect(last)));
    QToolButton* right = nullptr;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->arrowType() == Qt::RightArrow)
            right = b;
    QVERIFY(right);
    for (int i = 0; i < bar->count() && !bar->rect().contains(bar->tabRect(last)); ++i)
        QTest::mouseClick(right, Qt::LeftButton);
    QVERIFY(bar->rect().contains(bar->tabRect(last)));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(last).center());
    QCOMPARE(window.Pages()->currentIndex(), last);
}

void LibraryWindowTest::checkMarkFollowsWindow()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString()));
    QVERIFY(w->LibraryWindow().isVisible()); // a new project shows it
    QVERIFY(w->Action("NastrojeKnihovna")->isChecked());
    w->Action("NastrojeKnihovna")->trigger();
    QVERIFY(!w->LibraryWindow().isVisible());
    QVERIFY(!w->Action("NastrojeKnihovna")->isChecked());
    w->Action("NastrojeKnihovna")->trigger();
    QVERIFY(w->LibraryWindow().isVisible());
    QVERIFY(w->Action("NastrojeKnihovna")->isChecked());
    w->LibraryWindow().close();
    QVERIFY(!w->Action("NastrojeKnihovna")->isChecked());
    QVERIFY(w->LibraryWindow().windowFlags() & Qt::WindowStaysOnTopHint);
}

QTEST_MAIN(LibraryWindowTest)
#include "LibraryWindowTest.moc"
