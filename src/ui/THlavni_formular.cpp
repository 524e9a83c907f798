/*
 * The main window of the editor. It owns the project and the objects built on it (events bridge,
 * font measurer, edit history, sheet editor, controller) and shows each sheet as a tab holding a
 * scroll area with a TSheetView. It builds its actions from two static command tables and switches
 * between editing and monitoring: PlcStep and PlcRun start the controller's worker and the timer,
 * Tick reads the shared link state, and leaveMonitoring stops both. UpdateActions recomputes what
 * is enabled and visible and is called after most commands. The optional callbacks tell, ask,
 * chooseFile, inputText and showReport replace the modal dialogs when set.
 */
#include "THlavni_formular.h"

#include "BlockExport.h"
#include "Cp1250.h"
#include "Error.h"
#include "PrintSettings.h"
#include "PrinterSetup.h"
#include "TBreakpointDialog.h"
#include "TComDialog.h"
#include "TController.h"
#include "TCrossRefDock.h"
#include "TEditHistory.h"
#include "TFontMeasurer.h"
#include "TFormSeznamPrezdivek.h"
#include "TFormVyhledaniOdkazu.h"
#include "TGuiEvents.h"
#include "THelpWindow.h"
#include "TKnihovna_prvku.h"
#include "TLibrary.h"
#include "TLinkState.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TPlcDialog.h"
#include "TProjectGuard.h"
#include "TProjekt.h"
#include "TRazitko.h"
#include "TRozlozeni.h"
#include "TSchema.h"
#include "TSheetEditor.h"
#include "TSheetPainter.h"
#include "TSheetPrinter.h"
#include "TSheetView.h"
#include "TSplash.h"
#include "TTrendDock.h"
#include "TWindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace qx {

namespace {

using W = THlavni_formular;

// Menus by caption; an empty menu puts the command on the menu bar itself.
constexpr std::string_view kProjekt = "Projekt";
constexpr std::string_view kNastroje = "Nástroje";
constexpr std::string_view kTisk = "Tisk";
constexpr std::string_view kUpravy = "Úpravy";
constexpr std::string_view kNapoveda = "Nápověda";
constexpr std::string_view kBar = "";
// The row that stands for the recent-projects submenu.
constexpr std::string_view kRecentId = "ProjektPosledni";

const QString kNotCompilable = QStringLiteral("Není co kompilovat.");
const QString kNothingToLoad = QStringLiteral("Není co nahrát.");
const QString kCompiling = QStringLiteral("Kompilace...");
const QString kDownloading = QStringLiteral("Download...");
const QString kSaveQuestion = QStringLiteral("Uložit?");
const QString kNames = QStringLiteral("Názvy");
const QString kValues = QStringLiteral("Hodnoty");
const QString kGridOff = QStringLiteral("Grid off");
const QString kGridOn = QStringLiteral("Grid on");
const QString kRun = QStringLiteral("Run");
const QString kWait = QStringLiteral("Wait");
const QString kProjectFilters = QStringLiteral("Projekt (*.qpr);;Záložní kopie (*.zqp)");
const QString kReadAtStart = QStringLiteral("Knihovna jej načte při příštím spuštění.");
const QString kSheetFilters = QStringLiteral("List (*.sch);;Záložní kopie (*.zls)");

// Table captions and ids are UTF-8 source literals, while cp converts the project's own bytes
// through toUnicode; mixing the two would garble accented letters.
QString utf(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
QString cp(const std::string& text) { return toUnicode(text); }

} // namespace

// The row order sets the order of the menus and of the items inside them, and the first row of a
// menu creates it. A row with a null handler stays disabled in UpdateActions. The ids are the keys
// of actions_, and buildMenus and UpdateActions look some up by literal, so an id must match those
// literals.
const std::vector<TMenuCommand>& THlavni_formular::Commands()
{
    static const std::vector<TMenuCommand> table = {
        { "ProjektNovy", kProjekt, "Nový projekt", "", &W::ProjektNovy },
        { "ProjektOtevrit", kProjekt, "Otevřít", "Ctrl+O", &W::ProjektOtevrit },
        { "ProjektUlozit", kProjekt, "Uložit", "Ctrl+S", &W::ProjektUlozit },
        { "ProjektUlozitJako", kProjekt, "Uložit jako", "Ctrl+Shift+S", &W::ProjektUlozitJako },
        { "ProjektPrejmenovat", kProjekt, "Přejmenovat", "", &W::ProjektPrejmenovat },
        { "ProjektZavrit", kProjekt, "Zavřít", "", &W::ProjektZavrit },
        { "ProjektNovyList", kProjekt, "Nový list", "Ctrl+N", &W::ProjektNovyList },
        { "ProjektKompilace", kProjekt, "Kompilace", "Ctrl+F9", &W::ProjektKompilace },
        { "ProjektDownload", kProjekt, "Download", "F2", &W::ProjektDownload },
        { "ProjektDownloadVzdy", kProjekt, "Download vždy", "Alt+F2", &W::ProjektDownloadVzdy },
        { "ProjektInfo", kProjekt, "Info", "Ctrl+I", &W::ProjektInfo },
        { kRecentId, kProjekt, "Poslední projekty", "", nullptr },
        { "ProjektKonec", kProjekt, "Konec", "Ctrl+Q", &W::ProjektKonec },
        { "UpravyZpet", kUpravy, "Zpět", "Ctrl+Z", &W::UpravyZpet },
        { "UpravyZnovu", kUpravy, "Znovu", "Ctrl+Y", &W::UpravyZnovu },
        { "UpravyKopirovat", kUpravy, "Kopírovat", "Ctrl+C", &W::UpravyKopirovat },
        { "UpravyVlozit", kUpravy, "Vložit", "Ctrl+V", &W::UpravyVlozit },
        { "UpravySmazat", kUpravy, "Smazat", "Delete", &W::UpravySmazat },
        { "Editace", kBar, "Editace", "Ctrl+E", &W::Editace },
        { "NastrojeKnihovna", kNastroje, "Knihovna prvků", "Ctrl+K", &W::NastrojeKnihovna },
        { "NastrojeCOM", kNastroje, "COM", "Ctrl+Alt+C", &W::NastrojeCom },
        { "NastrojePLC", kNastroje, "PLC system", "Ctrl+Alt+F", &W::NastrojePlc },
        { "NastrojeUpgrade", kNastroje, "Upgrade", "", &W::NastrojeUpgrade },
        { "NastrojeVytvorBlok", kNastroje, "Vytvoř blok", "", &W::NastrojeVytvorBlok },
        { "NastrojeNajdiOdkaz", kNastroje, "Najdi odkaz", "Ctrl+F", &W::NastrojeNajdiOdkaz },
        { "NastrojeAliasy", kNastroje, "Aliasy", "Ctrl+A", &W::NastrojeAliasy },
        { "NastrojePorovnat", kNastroje, "Porovnat projekty", "", &W::NastrojePorovnat },
        { "NastrojeKrizoveOdkazy", kNastroje, "Křížové odkazy", "", &W::NastrojeKrizoveOdkazy },
        { "NastrojePrubehy", kNastroje, "Průběhy", "", &W::NastrojePrubehy },
        { "Reset", kBar, "Reset", "Ctrl+F2", &W::PlcReset },
        { "Step", kBar, "Step", "F8", &W::PlcStep },
        { "Run", kBar, "Run", "F9", &W::PlcRun },
        { "TiskRozlozeni", kTisk, "Rozložení", "", &W::TiskRozlozeni },
        { "TiskNastaveni", kTisk, "Nastavení tiskárny", "", &W::TiskNastaveni },
        { "TiskProjekt", kTisk, "Vytiskni projekt", "", &W::TiskProjekt },
        { "NapovedaObsah", kNapoveda, "Obsah", "F1", &W::NapovedaObsah },
        { "NapovedaOProgramu", kNapoveda, "O programu", "", &W::NapovedaOProgramu },
        { "NazvyHodnoty", kBar, "Názvy", "F5", &W::NazvyHodnoty },
        { "Grid", kBar, "Grid off", "Ctrl+G", &W::GridOnOff },
    };
    return table;
}

// These rows use kBar, but buildMenus puts them only into the tab's context menu, never on the
// menu bar; "ListNovy" shares its handler with "ProjektNovyList".
const std::vector<TMenuCommand>& THlavni_formular::TabCommands()
{
    static const std::vector<TMenuCommand> table = {
        { "ListUlozit", kBar, "Uložit", "Ctrl+U", &W::ListUlozit },
        { "ListUlozitJako", kBar, "Uložit jako", "Ctrl+Shift+U", &W::ListUlozitJako },
        { "ListNovy", kBar, "Nový", "Ctrl+N", &W::ProjektNovyList },
        { "ListNacist", kBar, "Načíst", "Ctrl+L", &W::ListNacist },
        { "ListZavrit", kBar, "Zavřít", "Ctrl+F4", &W::ListZavrit },
        { "ListDopredu", kBar, "Dopředu", "", &W::ListDopredu },
        { "ListDozadu", kBar, "Dozadu", "", &W::ListDozadu },
        { "ListPrejmenovat", kBar, "Přejmenovat", "", &W::ListPrejmenovat },
        { "ListRazitko", kBar, "Razítko", "", &W::ListRazitko },
        { "ListTisk", kBar, "Tisk", "", &W::ListTisk },
    };
    return table;
}

// The order of construction matters: settings are read before the print set is taken from them,
// the measurer before the project uses it, and the project before the history, editor and
// controller that hold it.
THlavni_formular::THlavni_formular(TLibrary& library, const std::filesystem::path& startDir, QWidget* parent)
    : QMainWindow(parent), library_(library), startDir_(startDir)
{
    setObjectName(QStringLiteral("Hlavni_formular"));
    setWindowTitle(QString::fromUtf8(kCaption));
    try {
        settings_.Load(TFileSystem::Local(), startDir_ / std::string(TSettingsFile::kFileName));
    } catch (const Error& e) {
        SetStatus(cp(e.message()));
    }
    events_ = std::make_unique<TGuiEvents>(*this);
    measurer_ = std::make_unique<TFontMeasurer>(TSheetPainter::SheetFont());
    project_ = std::make_unique<TProjekt>(&library_);
    project_->SetMeasurer(measurer_.get());
    history_ = std::make_unique<TEditHistory>(*project_);
    editor_ = std::make_unique<TSheetEditor>(*project_, *history_);
    project_->startDir = startDir_;
    readPrintSet(settings_, project_->page);
    // Events are connected after the project is set up; ProjectChanged still returns early until
    // crossDock_ exists.
    project_->SetEvents(events_.get());
    // Binding the recent list to the settings keeps it in the same settings file.
    project_->recent.Bind(&settings_);
    // The controller is parented to the window but deleted explicitly in the destructor, before
    // the project it works on.
    controller_ = new TController(*project_, this);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("Listy"));
    tabs_->setDocumentMode(true);
    tabs_->setTabPosition(QTabWidget::South);
    setCentralWidget(tabs_);
    // rebuilding_ filters out the changes caused by RebuildTabs, dropTabs and SelectSheet. A tab
    // index maps straight onto project_->sheets because RebuildTabs adds tabs in the project's
    // order. ShowSheet runs only when the sheet differs, so a change that came from the model is
    // not sent back to it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (rebuilding_ || index < 0 || index >= int(project_->sheets.size()))
            return;
        if (project_->current != project_->sheets[size_t(index)].get())
            project_->ShowSheet(project_->sheets[size_t(index)].get());
        updatePollPlan();
        UpdateActions();
    });
    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &THlavni_formular::Tick);

    guard_ = new TProjectGuard(*project_, settings_, this);
    // The guard's questions and status go through Ask and SetStatus, so the ask callback covers
    // them as well.
    guard_->ask = [this](const std::string& text) { return Ask(cp(text), QString::fromUtf8(kApplicationTitle)); };
    guard_->status = [this](const std::string& text) { SetStatus(cp(text)); };
    crossDock_ = new TCrossRefDock(*project_, this);
    trendDock_ = new TTrendDock(this);
    trendDock_->tell = [this](const QString& text) { Tell(text); };
    crossDock_->watch = [this](TOdkaz& link) { trendDock_->Watch(link); };
    // The trend dock's signals are part of the poll plan, so a change of what it watches rebuilds
    // the plan.
    trendDock_->watchChanged = [this] { updatePollPlan(); };
    // The lambda captures the dock pointer rather than the window.
    controller_->polled = [dock = trendDock_] { dock->Polled(); };
    addDockWidget(Qt::RightDockWidgetArea, crossDock_);
    addDockWidget(Qt::BottomDockWidgetArea, trendDock_);
    // Both docks start hidden; NastrojeKrizoveOdkazy and NastrojePrubehy toggle them.
    crossDock_->hide();
    trendDock_->hide();

    libraryWindow_ = new TKnihovna_prvku(library_, this);
    connect(libraryWindow_, &TKnihovna_prvku::ShownChanged, this, [this] { UpdateActions(); });
    // The splash has no parent, which is why the destructor deletes it.
    splash_ = new TSplash(nullptr);

    buildMenus();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape has two meanings: while monitoring it goes back to editing, otherwise it goes to the
    // current sheet's view.
    connect(escape, &QShortcut::activated, this, [this] {
        if (monitoring_)
            Editace();
        else if (TSheetView* view = View(project_->current))
            view->Escape();
    });
    // readPlacement also places the library window, so it must run after libraryWindow_ exists.
    readPlacement();
    UpdateActions();
}

THlavni_formular::~THlavni_formular()
{
    // The timer stops first so Tick cannot reach a controller that is being deleted.
    timer_->stop();
    project_->SetEvents(nullptr); // nothing more reaches the window while it goes
    delete splash_;
    // The worker and the port go before the project they work on.
    delete controller_;
    controller_ = nullptr;
}

void THlavni_formular::buildMenus()
{
    // Each action is created, connected to its handler through the member pointer and stored in
    // actions_ by id. emplace leaves an existing entry in place, so a second row with the same id
    // would get an action that Action() never returns.
    auto add = [this](const TMenuCommand& c, bool toWindow) {
        auto* action = new QAction(utf(c.caption), this);
        action->setObjectName(utf(c.id));
        if (!c.shortcut.empty())
            action->setShortcut(QKeySequence(utf(c.shortcut)));
        if (c.handler) {
            auto handler = c.handler;
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        }
        if (toWindow)
            addAction(action); // shortcuts work with the menus hidden as well
        actions_.emplace(std::string(c.id), action);
        return action;
    };
    for (const TMenuCommand& c : Commands()) {
        // The recent row becomes a submenu refilled whenever it opens. It relies on an earlier row
        // of the same menu having created the menu, because operator[] on a missing caption yields
        // a null pointer.
        if (c.id == kRecentId) {
            recentMenu_ = menus_[utf(c.menu)]->addMenu(utf(c.caption));
            recentMenu_->setObjectName(utf(c.id));
            connect(recentMenu_, &QMenu::aboutToShow, this, &THlavni_formular::rebuildRecent);
            continue;
        }
        QAction* action = add(c, true);
        if (c.menu.empty()) {
            menuBar()->addAction(action);
            continue;
        }
        // The reference into the map lets the first row of a menu create it and store it for the
        // following rows.
        QMenu*& menu = menus_[utf(c.menu)];
        if (!menu)
            menu = menuBar()->addMenu(utf(c.menu));
        menu->addAction(action);
    }
    // at() throws if one of these ids is missing from the table.
    actions_.at("NastrojeKnihovna")->setCheckable(true);
    actions_.at("NazvyHodnoty")->setToolTip(QStringLiteral("Přepíná zobrazení odkazů"));
    actions_.at("NazvyHodnoty")->setStatusTip(QStringLiteral("Přepíná zobrazení odkazů"));
    rebuildRecent();

    tabMenu_ = new QMenu(this);
    for (const TMenuCommand& c : TabCommands())
        tabMenu_->addAction(add(c, c.id != "ListNovy")); // Ctrl+N is the project's "Nový list" too
    tabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on a tab selects it first, so the tab commands act on the clicked sheet
    // through project_->current. A click beside the tabs (index -1) keeps the current sheet.
    connect(tabs_->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int index = tabs_->tabBar()->tabAt(at);
        if (index >= 0)
            tabs_->setCurrentIndex(index);
        UpdateActions();
        tabMenu_->popup(tabs_->tabBar()->mapToGlobal(at));
    });
}

void THlavni_formular::rebuildRecent()
{
    if (!recentMenu_)
        return;
    recentMenu_->clear();
    // Each entry offers to save unsaved work and then opens its path; the path is captured as
    // text, so a later rebuild of the menu does not affect an entry already created.
    for (const std::string& path : project_->recent.Entries()) {
        const QString file = cp(path);
        QAction* item = recentMenu_->addAction(file);
        connect(item, &QAction::triggered, this, [this, file] {
            if (project_->Unsaved() && Ask(kSaveQuestion, cp(project_->name)))
                ProjektUlozit();
            OpenProject(file);
        });
    }
    // With no entries the submenu is disabled rather than shown empty.
    recentMenu_->setEnabled(!project_->recent.Entries().empty());
}

// An unknown id gives null, while at() would throw.
QAction* THlavni_formular::Action(std::string_view id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* THlavni_formular::Menu(const QString& caption) const
{
    const auto it = menus_.find(caption);
    return it == menus_.end() ? nullptr : it->second;
}

TSheetView* THlavni_formular::View(const TSchema* sheet) const
{
    // Only pages that are a scroll area holding a TSheetView are checked; a sheet without a tab
    // gives null.
    for (int i = 0; i < tabs_->count(); ++i)
        if (auto* scroll = qobject_cast<QScrollArea*>(tabs_->widget(i)))
            if (auto* view = qobject_cast<TSheetView*>(scroll->widget()); view && view->Sheet() == sheet)
                return view;
    return nullptr;
}

bool THlavni_formular::TimerActive() const { return timer_->isActive(); }

QString THlavni_formular::StatusText() const { return status_->text(); }

bool THlavni_formular::sheetSelected() const { return project_->current != nullptr; }

// The rules are applied in layers: the table sets a base, the lists below can only narrow it
// (!running) or force it, and the later assignments win. For example, while monitoring
// ProjektKompilace ends disabled because editing is false, but NastrojeNajdiOdkaz is forced on.
void THlavni_formular::UpdateActions()
{
    const bool running = controller_->Running();
    const bool editing = !monitoring_;
    for (const std::string_view menu : { kProjekt, kNastroje })
        if (QMenu* m = Menu(utf(menu)))
            m->menuAction()->setVisible(editing);
    for (const TMenuCommand& c : Commands()) {
        QAction* a = Action(c.id);
        if (!a)
            continue;
        bool enabled = c.handler != nullptr;
        if (c.menu == kProjekt || c.menu == kNastroje)
            enabled = enabled && editing;
        if (c.menu == kUpravy)
            enabled = enabled && editing && sheetSelected();
        a->setEnabled(enabled);
    }
    for (const char* id : { "ProjektKompilace", "ProjektDownload", "ProjektDownloadVzdy", "ProjektInfo",
                            "NastrojeCOM", "NastrojePLC", "NastrojeUpgrade", "NastrojePorovnat", "NastrojeVytvorBlok",
                            "ProjektOtevrit", "ProjektNovy", "ProjektZavrit" })
        Action(id)->setEnabled(Action(id)->isEnabled() && !running);
    // PLC settings are also refused while the controller is busy, for example while NastrojePlc's
    // own read is pending.
    Action("NastrojePLC")->setEnabled(Action("NastrojePLC")->isEnabled() && !controller_->Busy());
    // Finding a link and the alias list serve monitoring as well (by shortcut).
    for (const char* id : { "NastrojeNajdiOdkaz", "NastrojeAliasy" })
        Action(id)->setEnabled(true);
    Action("ProjektKonec")->setEnabled(true);
    Action("Editace")->setVisible(monitoring_);
    Action("Reset")->setVisible(monitoring_);
    Action("Reset")->setEnabled(monitoring_ && runStepEnabled_);
    // Run and Step need runStepEnabled_ and a current sheet, and outside monitoring they also need
    // the worker to be idle, so a running compile disables them.
    const bool runStep = runStepEnabled_ && sheetSelected() && (monitoring_ || !running);
    Action("Run")->setEnabled(runStep);
    Action("Step")->setEnabled(runStep);
    // The Run action shows the Wait caption while Tick has set runShowsWait_; PlcRun then sends a
    // wait request instead of a run request.
    Action("Run")->setText(runShowsWait_ ? kWait : kRun);
    Action("NazvyHodnoty")->setText(project_->showValues ? kValues : kNames);
    Action("Grid")->setText(project_->page.grid ? kGridOn : kGridOff);
    // The check mark follows the library window's real visibility, which its ShownChanged signal
    // reports.
    Action("NastrojeKnihovna")->setChecked(libraryWindow_->isVisible());
    for (const TMenuCommand& c : TabCommands())
        if (QAction* a = Action(c.id))
            a->setEnabled(c.handler != nullptr && editing && sheetSelected());
}

// The model's requests.

void THlavni_formular::RepaintSheet(TSchema* sheet)
{
    if (TSheetView* view = View(sheet))
        view->update();
}

// Rebuilds the tabs to match the project while keeping each existing sheet's page. Pages of sheets
// that still exist are reused in the project's order, new sheets get a new view, and the rest are
// deleted. For example, with pages for A, B and C, after B is deleted and C moved first, the tabs
// become C, A and B's page is deleted.
void THlavni_formular::RebuildTabs()
{
    rebuilding_ = true;
    std::vector<QWidget*> old;
    for (int i = 0; i < tabs_->count(); ++i)
        old.push_back(tabs_->widget(i));
    // Keep the views of sheets that still exist, in the project's order.
    std::map<const TSchema*, QWidget*> kept;
    for (QWidget* w : old)
        if (auto* scroll = qobject_cast<QScrollArea*>(w))
            if (auto* view = qobject_cast<TSheetView*>(scroll->widget()))
                kept[view->Sheet()] = w;
    // QTabWidget::clear removes the pages without deleting them, so the kept ones can be added
    // again.
    tabs_->clear();
    for (const auto& sheet : project_->sheets) {
        QWidget* page = nullptr;
        if (auto it = kept.find(sheet.get()); it != kept.end()) {
            page = it->second;
            kept.erase(it);
        } else {
            auto* scroll = new QScrollArea;
            scroll->setBackgroundRole(QPalette::Dark);
            auto* view = new TSheetView(*editor_, *sheet);
            prepareView(*view);
            scroll->setWidget(view);
            page = scroll;
        }
        // The tab caption is taken from the sheet's name here, so a rename shows only after a
        // rebuild.
        tabs_->addTab(page, cp(sheet->name));
    }
    for (auto& [sheet, page] : kept)
        delete page;
    // With no current sheet, Qt's own choice of tab is left as it is.
    const int index = project_->current ? project_->SheetIndex(project_->current) : -1;
    if (index >= 0)
        tabs_->setCurrentIndex(index);
    rebuilding_ = false;
    RefreshCaption();
    UpdateActions();
}

void THlavni_formular::SelectSheet(TSchema* sheet)
{
    // A sheet the project doesn't hold is ignored; a sheet whose tab doesn't exist yet triggers a
    // rebuild first.
    const int index = project_->SheetIndex(sheet);
    if (index < 0)
        return;
    if (index >= tabs_->count())
        RebuildTabs();
    // rebuilding_ stops the currentChanged handler from calling ShowSheet back; the poll plan and
    // actions are updated here instead.
    rebuilding_ = true;
    tabs_->setCurrentIndex(index);
    rebuilding_ = false;
    updatePollPlan();
    UpdateActions();
}

void THlavni_formular::Tell(const QString& text)
{
    if (tell)
        tell(text);
    else
        QMessageBox::information(this, QString::fromUtf8(kApplicationTitle), text);
}

bool THlavni_formular::Ask(const QString& text, const QString& caption)
{
    if (ask)
        return ask(text, caption);
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void THlavni_formular::SetStatus(const QString& text)
{
    status_->setText(text);
    // The status text also goes to the statusShown callback, and to the splash while it is visible
    // during start-up or opening.
    if (statusShown)
        statusShown(text);
    if (splash_ && splash_->isVisible())
        splash_->SetStatus(text);
}

void THlavni_formular::RefreshCaption()
{
    // Example caption: kCaption, " - ", the project name, then the file name in brackets
    // (TProjekt::kUnsaved when there is none), and " *" when unsaved.
    const QString file = project_->fileName.empty() ? cp(std::string(TProjekt::kUnsaved)) : cp(project_->fileName);
    QString caption = QString::fromUtf8(kCaption) + QStringLiteral(" - ") + cp(project_->name) + QStringLiteral(" (")
        + file + QStringLiteral(")");
    if (project_->Unsaved())
        caption += QStringLiteral(" *");
    setWindowTitle(caption);
}

void THlavni_formular::ShowProgress(int position, int maximum)
{
    // Progress is shown only on a visible splash; otherwise it is dropped.
    if (splash_->isVisible())
        splash_->progress(position, maximum);
}

// Settings.

void THlavni_formular::readPlacement()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the stored position is clamped against 1024×768.
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    const int left = TWindowPlacement::Clamp(settings_.ReadInteger(kMainSection, "Left", 100), size.width());
    const int top = TWindowPlacement::Clamp(settings_.ReadInteger(kMainSection, "Top", 100), size.height());
    move(left, top);
    // Width and height have a floor of 100, so a stored width of 50 becomes 100.
    resize(std::max(settings_.ReadInteger(kMainSection, "Width", 600), 100),
           std::max(settings_.ReadInteger(kMainSection, "Height", 480), 100));
    if (settings_.ReadBool(kMainSection, "Maximized", false))
        setWindowState(windowState() | Qt::WindowMaximized);
    libraryWindow_->ReadPlacement(settings_, size);
}

void THlavni_formular::OpenPortFromSettings()
{
    // An empty string means the port opened; an error goes both to the status bar and to a
    // message.
    const std::string error = controller_->OpenPort(TComDialog::Read(settings_));
    if (!error.empty()) {
        SetStatus(cp(error));
        Tell(cp(error));
    }
}

// With no tab the index is -1, which is stored as 0.
void THlavni_formular::WriteSettings() { WriteSettings(std::max(tabs_->currentIndex(), 0), libraryWindow_->isVisible()); }

void THlavni_formular::WriteSettings(int list, bool libraryOpened)
{
    // The place the window comes back to: its frame's position and its
    // size; when maximised, the place it had before.
    const QRect place = isMaximized() ? normalGeometry() : QRect(pos(), size());
    settings_.WriteBool(kMainSection, "Maximized", isMaximized());
    settings_.WriteInteger(kMainSection, "Left", place.x());
    settings_.WriteInteger(kMainSection, "Top", place.y());
    settings_.WriteInteger(kMainSection, "Width", place.width());
    settings_.WriteInteger(kMainSection, "Height", place.height());
    // "List" is the current tab's index; StartUp selects it again only if it is in range.
    settings_.WriteInteger(kMainSection, "List", list);
    settings_.WriteBool(TKnihovna_prvku::kSection, "Opened", libraryOpened);
    libraryWindow_->WritePlacement(settings_);
    writePrintSet(settings_, project_->page);
    try {
        // A failure to write the settings file is reported but does not stop closing.
        settings_.Save(TFileSystem::Local(), startDir_ / std::string(TSettingsFile::kFileName));
    } catch (const Error& e) {
        Tell(cp(e.message()));
    }
}

// Start-up.

bool THlavni_formular::StartUp(const QString& projectFile)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        splash_->move(screen->geometry().center() - splash_->rect().center());
    splash_->show();
    splash_->SetStatus(QStringLiteral("Vyhledávají se moduly..."));
    // The splash receives the status and progress of the module search while the library loads.
    const std::string error = libraryWindow_->Load(startDir_, splash_);
    if (!error.empty()) {
        splash_->hide();
        Tell(cp(error));
        // started_ is still false here, so closeEvent does not write the work file.
        close();
        return false;
    }
    // started_ is set only once the library exists; closeEvent depends on it.
    started_ = true;
    splash_->Finish();
    OpenPortFromSettings();

    bool opened = false;
    // Views hold references to their sheets, so they go before the project's sheets are replaced.
    dropTabs();
    bool readOnly = false;
    // A refused lock skips the file and falls through to the last project; readOnly comes back
    // from Lock.
    if (!projectFile.isEmpty() && guard_->Lock(fromUnicode(projectFile), readOnly)) {
        const std::string text = guard_->Open(fromUnicode(projectFile), readOnly);
        if (!text.empty())
            Tell(cp(text));
        opened = text.empty();
    }
    if (!opened) {
        opened = project_->FindLastProject();
        // The last project is locked like one opened; cancelled, a new one.
        if (opened && !project_->fileName.empty()) {
            if (guard_->Lock(project_->fileName, readOnly)) {
                project_->readOnly = readOnly;
            } else {
                project_->Close();
                opened = false;
            }
        }
    }
    // Clearing and marking the history keeps the loaded project from counting as unsaved or
    // undoable.
    history_->Clear();
    history_->MarkSaved();
    RebuildTabs();
    if (opened) {
        libraryWindow_->SetPage(settings_.ReadInteger(TKnihovna_prvku::kSection, "Page", 0));
        splash_->hide();
        show();
        if (settings_.ReadBool(TKnihovna_prvku::kSection, "Opened", false))
            libraryWindow_->show();
        // A stored index out of range is ignored, for example List=5 with three sheets.
        const int list = settings_.ReadInteger(kMainSection, "List", 0);
        if (list >= 0 && list < int(project_->sheets.size()))
            project_->ShowSheet(project_->sheets[size_t(list)].get());
    } else {
        libraryWindow_->SetPage(0);
        // ProjektNovy leaves a new project with one sheet, and the library window is shown so
        // modules can be placed.
        ProjektNovy();
        splash_->hide();
        show();
        libraryWindow_->show();
    }
    if (guard_->OfferUnnamed())
        RebuildTabs();
    SelectSheet(project_->current);
    SetStatus(QString()); // the reading is over
    RefreshCaption();
    UpdateActions();
    return true;
}

// A second close passes straight through because of closed_. Monitoring is left first so the
// worker stops before the project closes. The tab index and library visibility are taken before
// CloseProject and hide change them.
void THlavni_formular::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (monitoring_)
        leaveMonitoring();
    timer_->stop();
    if (controller_->Running())
        SetStatus(cp(controller_->Stop()));
    const int list = std::max(tabs_->currentIndex(), 0);
    const bool libraryOpened = libraryWindow_->isVisible();
    if (started_ && writeOnClose) {
        // The library window's end: the work file, then the project closed.
        // Without a library nothing was opened: the work file stays as it is.
        project_->WriteWorkFile();
        CloseProject();
    }
    libraryWindow_->hide();
    if (writeOnClose)
        WriteSettings(list, libraryOpened);
    closed_ = true;
    event->accept();
}

// Project commands.

void THlavni_formular::CloseProject()
{
    // save is true only if the project was unsaved and the user said yes.
    const bool save = project_->Unsaved() && Ask(kSaveQuestion, cp(project_->name));
    if (save)
        ProjektUlozit();
    guard_->Closing(save && project_->Unsaved()); // a failed save keeps the recovery copy
    trendDock_->Clear();
    // Tabs are dropped before Close because the views reference the sheets being freed.
    dropTabs();
    project_->Close();
    history_->Clear();
    history_->MarkSaved();
    // After the rebuild no tabs remain, since the closed project leaves no sheets.
    RebuildTabs();
}

void THlavni_formular::ProjektNovy()
{
    // The new sheet is added after closing; MarkSaved keeps this fresh project from showing " *".
    CloseProject();
    project_->NewSheet();
    history_->MarkSaved();
    RebuildTabs();
}

void THlavni_formular::ProjektOtevrit()
{
    // Answering no continues without saving, and a cancelled file dialog returns an empty name
    // that opens nothing.
    if (project_->Unsaved() && Ask(kSaveQuestion, cp(project_->name)))
        ProjektUlozit();
    QString file;
    if (chooseFile)
        file = chooseFile(QStringLiteral("Otevřít projekt"), kProjectFilters, QString(), false);
    else
        file = QFileDialog::getOpenFileName(this, QStringLiteral("Otevřít projekt"), cp(pathText(startDir_)),
                                            kProjectFilters);
    if (!file.isEmpty())
        OpenProject(file);
}

// Deletes every page. While pages are removed the current index moves, and rebuilding_ keeps those
// moves from selecting sheets in the model.
void THlavni_formular::dropTabs()
{
    rebuilding_ = true;
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        delete page;
    }
    rebuilding_ = false;
}

void THlavni_formular::OpenProject(const QString& fileName)
{
    bool readOnly = false;
    // A refused lock returns before anything is dropped, so the current project stays open.
    if (!guard_->Lock(fromUnicode(fileName), readOnly))
        return;
    // The trend dock and the views refer to the old project's objects, so both are emptied before
    // guard_->Open replaces them.
    trendDock_->Clear();
    dropTabs();
    splash_->show();
    const std::string error = guard_->Open(fromUnicode(fileName), readOnly);
    history_->Clear();
    history_->MarkSaved();
    splash_->hide();
    // Tabs are rebuilt even after an error, to show whatever the project now holds.
    RebuildTabs();
    rebuildRecent();
    SetStatus(cp(error)); // empty once the reading is over
    if (!error.empty())
        Tell(cp(error));
}

void THlavni_formular::ProjektUlozit()
{
    // A project that has never been saved takes the Save As path instead.
    if (project_->fileName.empty()) {
        ProjektUlozitJako();
        return;
    }
    const std::string error = project_->Save(project_->fileName);
    // The history is marked saved and the guard told only when writing succeeded; an empty error
    // also clears the status.
    if (error.empty())
        history_->MarkSaved();
    SetStatus(cp(error));
    if (!error.empty())
        Tell(cp(error));
    else
        guard_->Saved();
    RefreshCaption();
}

void THlavni_formular::ProjektUlozitJako()
{
    QString file;
    const QString initial = cp(project_->fileName.empty() ? project_->name : project_->fileName);
    if (chooseFile)
        file = chooseFile(QStringLiteral("Uložit projekt"), kProjectFilters, initial, true);
    else
        file = QFileDialog::getSaveFileName(this, QStringLiteral("Uložit projekt"), initial, kProjectFilters,
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file) && !Ask(QStringLiteral("Přepsat ") + file + QStringLiteral(" ?"), QStringLiteral("Quorix")))
        return;
    const std::string error = project_->Save(fromUnicode(file));
    if (error.empty())
        history_->MarkSaved();
    SetStatus(cp(error));
    if (!error.empty())
        Tell(cp(error));
    else
        guard_->Saved();
    RefreshCaption();
    // The recent submenu is refreshed after saving under a new name.
    rebuildRecent();
}

void THlavni_formular::ProjektPrejmenovat()
{
    const std::optional<QString> name
        = AskText(QStringLiteral("Přejmenování projektu"), QStringLiteral("Název:"), cp(project_->name));
    if (!name)
        return;
    // SetName may throw Error; the message is shown and the caption refreshed either way.
    try {
        project_->SetName(fromUnicode(*name));
    } catch (const Error& e) {
        Tell(cp(e.message()));
    }
    RefreshCaption();
}

void THlavni_formular::ProjektZavrit() { CloseProject(); }

void THlavni_formular::ProjektNovyList()
{
    editor_->NewSheet(); // a step of the history; the project is modified
    RebuildTabs();
}

// Shared start of compile, download, compare and upgrade. After it, Tick shows the worker's
// progress until workerFinished, then calls leaveMonitoring.
void THlavni_formular::startWorker(const QString& status)
{
    SetStatus(status);
    controller_->Start();
    ProjectChanged(nullptr); // compiled: the RAM addresses
    timer_->start();
    UpdateActions();
}

void THlavni_formular::ProjektKompilace()
{
    if (project_->sheets.empty()) {
        Tell(kNotCompilable);
        return;
    }
    TLinkState& state = controller_->State();
    // Clearing compiled forces a compile, and the pending reset, step, run and wait requests are
    // cleared so the worker only compiles.
    project_->compiled = false;
    state.resetRequest = state.stepRequest = state.runRequest = state.waitRequest = false;
    startWorker(kCompiling);
}

void THlavni_formular::ProjektDownload()
{
    if (project_->sheets.empty()) {
        Tell(kNothingToLoad);
        return;
    }
    TLinkState& state = controller_->State();
    state.downloadRequested = true;
    // Unlike ProjektDownload, which needs any sheet in the project, ProjektDownloadVzdy below
    // needs a current sheet.
    state.resetRequest = true;
    startWorker(kDownloading);
}

void THlavni_formular::ProjektDownloadVzdy()
{
    if (!sheetSelected())
        return;
    TLinkState& state = controller_->State();
    state.downloadAlways = true;
    state.downloaded = false;
    startWorker(kDownloading);
}

void THlavni_formular::ProjektInfo()
{
    bool error = false;
    const std::vector<std::string> lines = controller_->Info(error);
    // On error the first line carries the message.
    if (error) {
        SetStatus(cp(lines.front()));
        Tell(cp(lines.front()));
        return;
    }
    QStringList shown;
    for (const std::string& line : lines)
        shown << cp(line);
    // showReport takes the lines instead of the message box when it is set.
    if (showReport) {
        showReport(shown);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Info"), shown.join('\n'), QMessageBox::Ok, this);
    box.setStyleSheet(QStringLiteral("QLabel { font-family: monospace; }"));
    box.exec();
}

void THlavni_formular::ProjektKonec() { close(); }

void THlavni_formular::NastrojePorovnat()
{
    TLinkState& state = controller_->State();
    // Comparing runs the worker like a compile, with compareRequested set; leaveMonitoring sets
    // compareResult back to -1.
    state.resetRequest = state.stepRequest = state.runRequest = state.waitRequest = false;
    state.compareRequested = true;
    startWorker(kCompiling);
}

void THlavni_formular::NastrojeKrizoveOdkazy()
{
    // The cross-reference dock is refreshed only when it becomes visible.
    crossDock_->setVisible(!crossDock_->isVisible());
    if (crossDock_->isVisible())
        crossDock_->Refresh();
}

void THlavni_formular::NastrojePrubehy() { trendDock_->setVisible(!trendDock_->isVisible()); }

void THlavni_formular::ProjectChanged(TPrvek* removing)
{
    if (!crossDock_)
        return; // still being built
    // The trend dock drops a removed object before it is gone; any other change only refreshes the
    // cross-references.
    if (removing)
        trendDock_->Forget(*removing);
    crossDock_->Changed();
}

void THlavni_formular::NastrojeKnihovna()
{
    // A minimised but visible library window is brought back instead of closed.
    if (libraryWindow_->isVisible() && !libraryWindow_->isMinimized()) {
        libraryWindow_->close();
    } else {
        libraryWindow_->showNormal();
        libraryWindow_->raise();
    }
    UpdateActions();
}

void THlavni_formular::NastrojeCom()
{
    TComDialog dialog(controller_->Port(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TController::TPortChoice choice = dialog.Choice();
    // The choice is written to the settings before opening, so it is kept even when the port fails
    // to open.
    TComDialog::Write(settings_, choice, dialog.PortIndex());
    const std::string error = controller_->OpenPort(choice);
    SetStatus(cp(error));
    if (!error.empty())
        Tell(cp(error));
}

void THlavni_formular::NastrojePlc()
{
    // The current port is reopened first, and a failure returns before any dialog appears.
    const std::string error = controller_->OpenPort(controller_->Port());
    if (!error.empty()) {
        SetStatus(cp(error));
        Tell(cp(error));
        return;
    }
    auto* dialog = new TPlcDialog(this);
    // The dialog is modeless and deletes itself on close, so shown becomes null. Callbacks that
    // arrive after the close only update the actions.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TPlcDialog> shown(dialog);
    const QString waiting = QStringLiteral("Čeká se na PLC...");
    dialog->SetBusy(true, waiting);
    controller_->ReadSettings([this, shown](bool ok, const TControllerSettings& read) {
        UpdateActions();
        if (!shown)
            return;
        shown->SetBusy(false);
        if (ok) {
            shown->Show(read);
        } else {
            // On a failed read the dialog shows defaults carrying the config that the link state
            // already holds.
            TControllerSettings held;
            held.config = controller_->State().Settings().config;
            shown->Show(held);
            Tell(cp(std::string(plcText::kReadFailed)));
        }
    });
    connect(dialog, &TPlcDialog::WriteRequested, this, [this, shown, waiting](const TPlcConfig& config) {
        if (!shown)
            return;
        shown->SetBusy(true, waiting);
        const bool started = controller_->WriteConfig(config, [shown](bool ok) {
            if (shown)
                shown->SetBusy(false, cp(std::string(ok ? plcText::kConfigWritten : plcText::kConfigNotConfirmed)));
        });
        // If the write could not start, no callback will clear the busy state, so it is cleared
        // here.
        if (!started)
            shown->SetBusy(false);
    });
    dialog->open();
    // The pending read makes the controller busy, which disables the PLC action in UpdateActions.
    UpdateActions();
}

void THlavni_formular::NastrojeUpgrade()
{
    QString file;
    if (chooseFile)
        file = chooseFile(QStringLiteral("Upgrade"), QStringLiteral("Upgrade (*.upg)"), QString(), false);
    else
        file = QFileDialog::getOpenFileName(this, QStringLiteral("Upgrade"), cp(pathText(startDir_)),
                                            QStringLiteral("Upgrade (*.upg)"));
    if (file.isEmpty())
        return;
    // The upgrade file is loaded and checked before the user is asked to go ahead.
    const std::string error = controller_->LoadUpgrade(fromUnicode(file));
    if (!error.empty()) {
        const QString text = QStringLiteral("Chyba:") + cp(error);
        SetStatus(text);
        Tell(text);
        return;
    }
    if (!Ask(QStringLiteral("Provést upgrade na \"") + QFileInfo(file).fileName() + QStringLiteral("\"?"),
             QStringLiteral("Upgrade"))) {
        SetStatus(QStringLiteral("Přerušeno."));
        return;
    }
    controller_->State().upgradeRequested = true;
    // The images now hold the firmware: the project must be compiled anew.
    project_->compiled = false;
    startWorker(QStringLiteral("Upgrade..."));
}

void THlavni_formular::NastrojeVytvorBlok()
{
    // The block is written to the user block directory under the project's start directory.
    const TBlockExportResult result = ExportBlock(*project_, userBlockDir(project_->startDir));
    RebuildTabs(); // the export sorts the sheets as compilation does
    QString text = cp(result.message);
    if (result.ok) {
        // The new module joins the library window at once. A module of that
        // name already read stays (elements of open projects use it); the
        // rewritten file is read at the next start.
        const std::string name = pathText(result.definition.stem());
        if (library_.find(name)) {
            text += QStringLiteral("\n") + kReadAtStart;
        } else {
            const std::string error = libraryWindow_->AddDefinition(result.definition);
            if (!error.empty())
                text += QStringLiteral("\n") + cp(error);
        }
    }
    // The status gets only the export's message; the message box also gets the library note or
    // error.
    SetStatus(cp(result.message));
    Tell(text);
}

// Printing.

QPrinter& THlavni_formular::Printer()
{
    // Created once and kept, so the choices made in TiskNastaveni apply to later prints.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void THlavni_formular::printed(const std::string& error)
{
    // An empty error clears the status; otherwise the error is also shown in a message.
    RepaintSheet(project_->current);
    SetStatus(cp(error));
    if (!error.empty())
        Tell(cp(error));
}

void THlavni_formular::TiskRozlozeni()
{
    // The page size is noted before the dialog so a change can be detected after it.
    const int32_t width = project_->page.width;
    const int32_t height = project_->page.height;
    TRozlozeni dialog(*project_, settings_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // The settings are saved as soon as the dialog is accepted, not only when the window
        // closes.
        settings_.Save(TFileSystem::Local(), startDir_ / std::string(TSettingsFile::kFileName));
    } catch (const Error& e) {
        Tell(cp(e.message()));
    }
    PageChanged(width != project_->page.width || height != project_->page.height);
}

void THlavni_formular::PageChanged(bool sizeChanged)
{
    if (sizeChanged) {
        // The views take the page's size when they are made.
        dropTabs();
        RebuildTabs();
    }
    // Every sheet is repainted, since the page settings apply to all of them.
    for (const auto& sheet : project_->sheets)
        RepaintSheet(sheet.get());
}

void THlavni_formular::TiskNastaveni() { showPrinterSetup(Printer(), this); }

void THlavni_formular::TiskProjekt()
{
    if (project_->sheets.empty())
        return;
    // The logo is loaded again for each print from the page settings and the start directory.
    printed(TSheetPrinter::PrintProject(Printer(), *project_, loadLogo(project_->page, startDir_)));
}

void THlavni_formular::ListTisk()
{
    if (project_->current)
        printed(TSheetPrinter::PrintSheet(Printer(), *project_->current, loadLogo(project_->page, startDir_)));
}

void THlavni_formular::ListRazitko()
{
    TSchema* sheet = project_->current;
    if (!sheet)
        return;
    TRazitko dialog(sheet, this);
    // The sheet is repainted and the caption refreshed whether the dialog was accepted or
    // cancelled.
    dialog.exec();
    RepaintSheet(sheet);
    RefreshCaption();
}

// Monitoring.

void THlavni_formular::startMonitoring()
{
    monitoring_ = true;
    firstTick_ = true;
    project_->showValues = true;
    for (const auto& sheet : project_->sheets)
        sheet->ClearSelection();
    controller_->State().monitorRequested = true;
    controller_->Start();
    // Reset so the first connected Tick compares against a known state.
    linkLost_ = false;
    updatePollPlan(); // compiled: the addresses are known
    ProjectChanged(nullptr); // compiled: the RAM addresses
    // Links take their values' sizes.
    for (const auto& sheet : project_->sheets)
        sheet->RefreshValues();
    timer_->start();
    UpdateActions();
}

void THlavni_formular::updatePollPlan()
{
    // The plan is built from the current sheet's visible area (an empty rectangle when there is no
    // view) together with the trend dock's signals.
    if (!monitoring_ || !controller_ || !controller_->Running())
        return;
    const TSheetView* view = View(project_->current);
    const QRect area = view ? view->VisibleArea() : QRect();
    controller_->SetPollPlan(TController::PollPlan(project_->current, area, trendDock_->Recorder().Signals()));
}

void THlavni_formular::leaveMonitoring()
{
    timer_->stop();
    TLinkState& state = controller_->State();
    // Stop returns the worker's text, and FinalText turns it into the status line.
    const std::string text = controller_->Stop();
    SetStatus(cp(state.FinalText(text)));
    state.compareResult = -1;
    monitoring_ = false;
    runShowsWait_ = false;
    // Run and Step become usable again in editing mode.
    runStepEnabled_ = true;
    // Values are switched off only if they are on, to avoid refreshing every sheet for nothing.
    if (project_->showValues) {
        project_->showValues = false;
        for (const auto& sheet : project_->sheets)
            sheet->RefreshValues();
    }
    if (TSheetView* view = View(project_->current))
        view->update();
    UpdateActions();
}

void THlavni_formular::Editace()
{
    if (monitoring_ || controller_->Running())
        leaveMonitoring();
}

void THlavni_formular::PlcReset()
{
    // Run, Step and Reset stay disabled until Tick sees a connection and sets runStepEnabled_
    // again.
    runStepEnabled_ = false;
    controller_->State().resetRequest = true;
    UpdateActions();
}

void THlavni_formular::PlcStep()
{
    if (!sheetSelected())
        return;
    runStepEnabled_ = false;
    libraryWindow_->hide();
    // While monitoring a step request goes to the running worker; otherwise monitoring starts with
    // waitRequest set.
    if (monitoring_) {
        controller_->State().stepRequest = true;
        UpdateActions();
    } else {
        controller_->State().waitRequest = true;
        startMonitoring();
    }
}

void THlavni_formular::PlcRun()
{
    if (!sheetSelected())
        return;
    runStepEnabled_ = false;
    libraryWindow_->hide();
    if (monitoring_) {
        // While the caption reads Wait the same command sends a wait request; otherwise it sends a
        // run request.
        if (runShowsWait_)
            controller_->State().waitRequest = true;
        else
            controller_->State().runRequest = true;
        UpdateActions();
    } else {
        controller_->State().runRequest = true;
        startMonitoring();
    }
}

// Runs every kTimerMs while the worker is going. Sheets are repainted only on the first connected
// tick, on a change of linkLost, or when new RAM data came in. Progress text takes precedence:
// leaveMonitoring runs only once no text is left and the worker has finished, which ends compiles
// and downloads too.
void THlavni_formular::Tick()
{
    TLinkState& state = controller_->State();
    if (state.connected) {
        if (firstTick_) {
            firstTick_ = false;
            RepaintSheet(project_->current);
        }
        // The line died or came back: the values' grey changes.
        if (state.linkLost != linkLost_) {
            linkLost_ = state.linkLost;
            RepaintSheet(project_->current);
        }
        runShowsWait_ = state.Status()[1] == 3;
        runStepEnabled_ = true;
        // Only the current sheet's values are refreshed from new data; clearing the flag
        // afterwards means the next tick repaints only for newer data.
        if (project_->ram.HasNewData()) {
            if (project_->current)
                project_->current->RefreshValues();
            project_->ram.ClearNewData();
            RepaintSheet(project_->current);
        }
    }
    const std::string text = state.ProgressText();
    if (!text.empty())
        SetStatus(cp(text));
    else if (state.workerFinished)
        leaveMonitoring();
    UpdateActions();
}

// Names and values, grid.

void THlavni_formular::NazvyHodnoty()
{
    // All sheets refresh because link text depends on showValues; only the current one is
    // repainted.
    project_->showValues = !project_->showValues;
    for (const auto& sheet : project_->sheets)
        sheet->RefreshValues();
    RepaintSheet(project_->current);
    UpdateActions();
}

void THlavni_formular::GridOnOff()
{
    project_->page.grid = !project_->page.grid;
    RepaintSheet(project_->current);
    UpdateActions();
}

// Help.

void THlavni_formular::NapovedaObsah()
{
    // The help window is made once as a child and kept; each call shows the contents again.
    if (!help_)
        help_ = new THelpWindow(library_, this);
    help_->ShowContents();
    help_->show();
    help_->raise();
}

void THlavni_formular::NapovedaOProgramu()
{
    const QString text = QStringLiteral("<p><b>") + QString::fromUtf8(kApplicationTitle) + QStringLiteral("</b></p><hr><p>")
        + QString::fromUtf8(kRelease) + QStringLiteral("</p>");
    if (tell) {
        tell(text);
        return;
    }
    QMessageBox::about(this, QStringLiteral("O programu"), text);
}

// The sheet tab's commands.

bool THlavni_formular::saveSheetAs(TSchema& sheet)
{
    const QString initial = cp(sheet.fileName.empty() ? sheet.name : sheet.fileName);
    QString file;
    if (chooseFile)
        file = chooseFile(QStringLiteral("Uložit list"), kSheetFilters, initial, true);
    else
        file = QFileDialog::getSaveFileName(this, QStringLiteral("Uložit list"), initial, kSheetFilters, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return false;
    if (QFileInfo::exists(file) && !Ask(QStringLiteral("Přepsat ") + file + QStringLiteral(" ?"), QStringLiteral("Quorix")))
        return false;
    const std::string error = sheet.Save(fromUnicode(file));
    SetStatus(cp(error));
    if (!error.empty())
        Tell(cp(error));
    return error.empty();
}

void THlavni_formular::ListUlozit()
{
    TSchema* sheet = project_->current;
    if (!sheet)
        return;
    if (sheet->fileName.empty()) {
        saveSheetAs(*sheet);
        return;
    }
    const std::string error = sheet->Save(sheet->fileName);
    SetStatus(cp(error));
    if (!error.empty())
        Tell(cp(error));
}

void THlavni_formular::ListUlozitJako()
{
    if (project_->current)
        saveSheetAs(*project_->current);
}

void THlavni_formular::ListNacist()
{
    TSchema* sheet = project_->current;
    // Discarding is confirmed first; a modified sheet can then be saved, through Save As, before
    // it is overwritten.
    if (!sheet || !Ask(QStringLiteral("Zahodit obsah listu?"), QStringLiteral("Quorix")))
        return;
    if (sheet->modified && Ask(kSaveQuestion, cp(sheet->name)))
        saveSheetAs(*sheet);
    QString file;
    if (chooseFile)
        file = chooseFile(QStringLiteral("Načíst list"), kSheetFilters, cp(sheet->fileName), false);
    else
        file = QFileDialog::getOpenFileName(this, QStringLiteral("Načíst list"), cp(sheet->fileName), kSheetFilters);
    if (file.isEmpty())
        return;
    const std::string error = sheet->Load(fromUnicode(file));
    SetStatus(cp(error));
    if (!error.empty())
        Tell(cp(error));
    // Tabs are rebuilt after loading, even when loading failed.
    RebuildTabs();
    RepaintSheet(sheet);
}

void THlavni_formular::ListZavrit()
{
    TSchema* sheet = project_->current;
    if (!sheet)
        return;
    if (sheet->modified && Ask(kSaveQuestion, cp(sheet->name)))
        saveSheetAs(*sheet);
    // Deletion goes through the editor as a step of the history, and the rebuild deletes the
    // sheet's page.
    editor_->DeleteSheet(*sheet);
    RebuildTabs();
}

void THlavni_formular::ListDopredu()
{
    if (project_->current)
        editor_->MoveSheet(*project_->current, +1);
    RebuildTabs();
}

void THlavni_formular::ListDozadu()
{
    if (project_->current)
        editor_->MoveSheet(*project_->current, -1);
    RebuildTabs();
}

void THlavni_formular::ListPrejmenovat()
{
    TSchema* sheet = project_->current;
    if (!sheet)
        return;
    const std::optional<QString> name
        = AskText(QStringLiteral("Přejmenovat list:"), QStringLiteral("Název:"), cp(sheet->name));
    if (!name)
        return;
    editor_->RenameSheet(*sheet, fromUnicode(*name)); // a refused name is told through the model's events
    RebuildTabs();
}

// The edit menu acts on the visible sheet's view.

void THlavni_formular::onCurrentView(void (TSheetView::*action)())
{
    // With no view for the current sheet the command does nothing.
    if (TSheetView* view = View(project_->current))
        (view->*action)();
}

void THlavni_formular::UpravyZpet() { onCurrentView(&TSheetView::Undo); }
void THlavni_formular::UpravyZnovu() { onCurrentView(&TSheetView::Redo); }
void THlavni_formular::UpravyKopirovat() { onCurrentView(&TSheetView::Copy); }
void THlavni_formular::UpravyVlozit() { onCurrentView(&TSheetView::Paste); }
void THlavni_formular::UpravySmazat() { onCurrentView(&TSheetView::DeleteSelection); }

std::optional<QString> THlavni_formular::AskText(const QString& title, const QString& prompt, const QString& value)
{
    if (inputText)
        return inputText(title, prompt, value);
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, value, &ok);
    // nullopt means cancelled, which differs from an empty name accepted.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

// The sheet views' dialogs.

void THlavni_formular::prepareView(TSheetView& view)
{
    // Each view's callbacks capture the view by reference; this holds while its page exists, and
    // the page is deleted only together with the view in RebuildTabs or dropTabs.
    view.fresh = [this](int32_t address, int32_t size) { return controller_->ValueFresh(address, size); };
    view.visibleChanged = [this, &view] {
        // Scrolling a sheet that isn't current doesn't touch the poll plan.
        if (view.Sheet() == project_->current)
            updatePollPlan();
    };
    view.runBreakpoint = [this, &view](TPin& pin) { BreakpointDialog(pin, &view); };
    view.watchLink = [this](TOdkaz& link) { trendDock_->Watch(link); };
    view.watchItem = [this](TItem& item) { trendDock_->Watch(item); };
    view.focusTabs = [this] {
        activateWindow(); // a drop comes from the library window
        tabs_->tabBar()->setFocus(Qt::OtherFocusReason);
    };
}

void THlavni_formular::BreakpointDialog(TPin& pin, QWidget* over)
{
    // Breakpoint settings open only while monitoring and only for a pin that has a breakpoint.
    if (!monitoring_ || !pin.breakpoint)
        return;
    TBreakpointDialog dialog(*controller_, *pin.breakpoint, over ? over : this);
    dialog.tell = [this](const QString& text) { Tell(text); };
    dialog.exec();
}

void THlavni_formular::NastrojeNajdiOdkaz()
{
    // An unfinished in-place edit is committed first; if the view refuses, the search is not
    // opened.
    if (TSheetView* view = View(project_->current); view && !view->CommitInPlace())
        return;
    TFormVyhledaniOdkazu dialog(*project_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.Name();
    // An empty name is taken as cancel; an unknown one is reported.
    if (name.empty())
        return;
    TOdkaz* link = project_->links.FindLink(name);
    if (!link) {
        Tell(QStringLiteral("Nenalezen!"));
        return;
    }
    // The editor's pending work is finished before GoTo moves to the link's sheet, and that
    // sheet's view then scrolls the link into sight.
    editor_->Finish();
    project_->GoTo(*link);
    if (TSheetView* view = View(link->sheet))
        view->Reveal(*link);
}

void THlavni_formular::NastrojeAliasy()
{
    // The same commit comes first; afterwards the current view is repainted and the caption
    // refreshed, since the aliases were edited through the editor.
    if (TSheetView* view = View(project_->current); view && !view->CommitInPlace())
        return;
    TFormSeznamPrezdivek dialog(*editor_, this);
    dialog.tell = [this](const QString& text) { Tell(text); };
    dialog.exec();
    if (TSheetView* view = View(project_->current))
        view->update();
    RefreshCaption();
}

} // namespace qx
