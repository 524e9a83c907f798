#pragma once
// The main window: the menu built from the command table, one tab per sheet
// of the project with the tab pop-up menu, the status bar and the 200 ms
// timer that follows the transfer worker. It switches between editing and
// monitoring, keeps its placement, the library window's and the port's
// settings in quorix.ini of the start directory, and runs the start-up
// sequence behind the splash window.
//
// Questions, messages, file choices and text inputs go through replaceable
// functions, so that tests answer them.

#include "TMenuCommand.h"
#include "TSettingsFile.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QTabWidget;
class QTimer;

namespace qx {

class TController;
class TCrossRefDock;
class TEditHistory;
class TFontMeasurer;
class TGuiEvents;
class THelpWindow;
class TKnihovna_prvku;
class TLibrary;
class TProjectGuard;
class TProjekt;
class TPin;
class TPrvek;
class TSchema;
class TSheetEditor;
class TSheetView;
class TSplash;
class TTrendDock;

class THlavni_formular : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Quorix 3.0 for Dravik";
    static constexpr const char* kApplicationTitle = "Quorix 3.0.2.0";
    static constexpr const char* kRelease = "release: Jan 28 2005";
    static constexpr int kTimerMs = 200;
    static constexpr const char* kMainSection = "MainSet";

    // The menu commands and the sheet tab's pop-up commands, in menu order.
    static const std::vector<TMenuCommand>& Commands();
    static const std::vector<TMenuCommand>& TabCommands();

    // The window on the library (filled at start-up) with its settings file
    // in the start directory, read here.
    THlavni_formular(TLibrary& library, const std::filesystem::path& startDir, QWidget* parent = nullptr);
    ~THlavni_formular() override;

    // The start-up sequence: the library read behind the splash window, then
    // the project named (when not empty), or else the last project, or else
    // a new one; the windows shown. A library error is shown and the window
    // closes: false.
    bool StartUp(const QString& projectFile);

    // Replaceable dialogs.
    std::function<bool(const QString& text, const QString& caption)> ask;
    std::function<void(const QString& text)> tell;
    // A file to open (save false) or to save; empty when cancelled.
    std::function<QString(const QString& title, const QString& filters, const QString& initial, bool save)> chooseFile;
    std::function<std::optional<QString>(const QString& title, const QString& prompt, const QString& value)> inputText;
    // A text asked through inputText, else an input box; nothing when cancelled.
    std::optional<QString> AskText(const QString& title, const QString& prompt, const QString& value);
    // Shows the memory report (a message box unless replaced).
    std::function<void(const QStringList& lines)> showReport;
    // Told every status text shown (quorix --status-log).
    std::function<void(const QString& text)> statusShown;
    // Closing writes the settings file and the work file (a screenshot run
    // clears it, to leave the user's state alone).
    bool writeOnClose = true;

    TProjekt& Project() const { return *project_; }
    TSheetEditor& Editor() const { return *editor_; }
    TEditHistory& History() const { return *history_; }
    TController& Controller() const { return *controller_; }
    TKnihovna_prvku& LibraryWindow() const { return *libraryWindow_; }
    TSettingsFile& Settings() { return settings_; }
    THelpWindow* Help() const { return help_; }
    QAction* Action(std::string_view id) const;
    QMenu* Menu(const QString& caption) const;
    QTabWidget* Tabs() const { return tabs_; }
    TSheetView* View(const TSchema* sheet) const;
    bool Monitoring() const { return monitoring_; }
    bool TimerActive() const;
    QString StatusText() const;
    // Enables, shows and captions every command from the present state.
    void UpdateActions();
    // The port settings of COMSet (the built-in simulator when there are
    // none) applied to the controller; the error text shown.
    void OpenPortFromSettings();
    // Placement and library-window settings written, the settings file saved.
    void WriteSettings();
    void WriteSettings(int list, bool libraryOpened);

    // What the model asks for (TGuiEvents), on this thread.
    void RepaintSheet(TSchema* sheet);
    void RebuildTabs();
    void SelectSheet(TSchema* sheet);
    void Tell(const QString& text);
    bool Ask(const QString& text, const QString& caption);
    void SetStatus(const QString& text);
    void RefreshCaption();
    void ShowProgress(int position, int maximum);

    // Command handlers.
    void ProjektNovy();
    void ProjektOtevrit();
    void ProjektUlozit();
    void ProjektUlozitJako();
    void ProjektPrejmenovat();
    void ProjektZavrit();
    void ProjektNovyList();
    void ProjektKompilace();
    void ProjektDownload();
    void ProjektDownloadVzdy();
    void ProjektInfo();
    void ProjektKonec();
    void Editace();
    void NastrojeKnihovna();
    void NastrojeCom();
    void NastrojePlc();
    void NastrojeUpgrade();
    void NastrojePorovnat();
    void NastrojeKrizoveOdkazy();
    void NastrojePrubehy();
    void NastrojeVytvorBlok();
    void NastrojeNajdiOdkaz();
    void NastrojeAliasy();
    void TiskRozlozeni();
    void TiskNastaveni();
    void TiskProjekt();
    void PlcReset();
    void PlcStep();
    void PlcRun();
    void NapovedaObsah();
    void NapovedaOProgramu();
    void NazvyHodnoty();
    void GridOnOff();
    void ListUlozit();
    void ListUlozitJako();
    void ListNacist();
    void ListZavrit();
    void ListDopredu();
    void ListDozadu();
    void ListPrejmenovat();
    void ListRazitko();
    void ListTisk();

    // The printer the sheets print on ("Nastavení tiskárny" sets it up);
    // tests point it at a PDF file.
    QPrinter& Printer();
    // The page setup changed: every sheet repainted, the views made anew
    // when the page's size changed.
    void PageChanged(bool sizeChanged);
    void UpravyZpet();
    void UpravyZnovu();
    void UpravyKopirovat();
    void UpravyVlozit();
    void UpravySmazat();

    // Opens a project file as "Otevřít" does once the file is chosen.
    void OpenProject(const QString& fileName);
    // Asks "Uložit?" when the project has unsaved changes, then closes it.
    void CloseProject();

    // The docks "Křížové odkazy" and "Průběhy", autosave and the lock.
    TCrossRefDock& CrossReferences() const { return *crossDock_; }
    TTrendDock& Trends() const { return *trendDock_; }
    TProjectGuard& Guard() const { return *guard_; }
    // The project changed (an object about to be removed, when given).
    void ProjectChanged(TPrvek* removing);

    // The dialog "Breakpoint" over the pin's breakpoint while monitoring
    // (a sheet view's online pin click).
    void BreakpointDialog(TPin& pin, QWidget* over = nullptr);

    // One timer tick (tests call it to avoid waiting).
    void Tick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onCurrentView(void (TSheetView::*action)());
    // Hooks a new sheet view to the window's dialogs.
    void prepareView(TSheetView& view);
    void buildMenus();
    void rebuildRecent();
    // Removes every sheet's tab (before the project's sheets go).
    void dropTabs();
    void startWorker(const QString& status);
    void startMonitoring();
    void leaveMonitoring();
    // While monitoring: the poll plan for the visible part of the current
    // sheet and the trend dock's watch list, handed to the worker.
    void updatePollPlan();
    void readPlacement();
    bool sheetSelected() const;
    bool saveSheetAs(TSchema& sheet);
    // A print job's end: the error text shown, the status cleared on success.
    void printed(const std::string& error);

    TLibrary& library_;
    std::filesystem::path startDir_;
    TSettingsFile settings_;
    std::unique_ptr<TFontMeasurer> measurer_; // outlives the project
    std::unique_ptr<TGuiEvents> events_;
    std::unique_ptr<TProjekt> project_;
    std::unique_ptr<TEditHistory> history_;
    std::unique_ptr<TSheetEditor> editor_;
    TController* controller_;
    TKnihovna_prvku* libraryWindow_;
    TSplash* splash_;
    THelpWindow* help_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    QTabWidget* tabs_;
    QMenu* tabMenu_;
    QMenu* recentMenu_ = nullptr;
    QLabel* status_;
    QTimer* timer_;
    TProjectGuard* guard_ = nullptr;
    TCrossRefDock* crossDock_ = nullptr;
    TTrendDock* trendDock_ = nullptr;
    std::map<std::string, QAction*, std::less<>> actions_;
    std::map<QString, QMenu*> menus_;

    bool monitoring_ = false;
    bool firstTick_ = false;
    bool runStepEnabled_ = true; // cleared by Run, Step, Reset until the timer sees the controller
    bool runShowsWait_ = false;
    bool linkLost_ = false;      // as the last tick saw it: stale values repainted when it changes
    bool started_ = false;       // the library was read
    bool closed_ = false;
    bool rebuilding_ = false;
};

} // namespace qx
