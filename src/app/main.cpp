// quorix: the desktop program.
//
//   quorix [PROJECT] [--status-log FILE] [--screenshot FILE [--run SECONDS] [--crossref] [--watch NAME]...
//          [--sheet N] [--wire X,Y,X2,Y2]]
//
// The module library is read from the start directory and the directories
// below it: the current directory when it holds a Modules.def; else the
// project's directory when the project named lies in one that does (so
// `quorix workspace/demo.qpr` works from the source tree as well); else the
// user's workspace (~/.local/share/quorix/workspace), made on the first start
// as a copy of the installed one, and then the demo project opens. The start
// directory becomes the current one. With --screenshot the main window is
// written to a PNG file once it has started, and the program ends; with
// --run it first downloads the project to the built-in simulated controller
// and monitors it for that many seconds; --crossref shows the dock
// "Křížové odkazy", --watch adds an item's alias or a link to "Průběhy" and
// shows that dock; --sheet shows the project's N-th sheet and --wire clicks
// its sheet point (X, Y), a pin, and moves the mouse to (X2, Y2), so that the
// picture shows the wire being drawn. A screenshot run leaves the settings and the work file
// alone, and takes no lock (the project may be open in an editor). With --status-log every text the status bar shows is appended to
// the file as a line (UTF-8), for scripts that drive the program.

#include "TApplication.h"
#include "Cp1250.h"
#include "Error.h"
#include "TController.h"
#include "THlavni_formular.h"
#include "TProjectGuard.h"
#include "TLibrary.h"
#include "TCrossRefDock.h"
#include "TProjekt.h"
#include "TSheetEditor.h"
#include "TSheetView.h"
#include "TTrendDock.h"
#include "TWorkspace.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTabWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

namespace {

constexpr const char* kUsage
    = "usage: quorix [PROJECT] [--status-log FILE] [--screenshot FILE [--run SECONDS] [--crossref] [--watch NAME]...\n"
      "              [--sheet N] [--wire X,Y,X2,Y2]]\n";

int usage(const char* message)
{
    if (message)
        std::cerr << "quorix: " << message << "\n";
    std::cerr << kUsage;
    return 2;
}

// --help and --version answer without a display.
int help()
{
    std::cout << kUsage
              << "\n"
                 "Draws, compiles, downloads and monitors function block diagrams of\n"
                 "Dravik controllers. PROJECT is a project file (.qpr) opened at start\n"
                 "instead of the last project.\n"
                 "\n"
                 "  --status-log FILE  append every status bar text to FILE, one a line\n"
                 "  --screenshot FILE  write the main window to a PNG after start-up and exit\n"
                 "  --run SECONDS      with --screenshot: download the project to the built-in\n"
                 "                     simulated controller and monitor it that long first\n"
                 "  --crossref         with --screenshot: show the cross-reference list\n"
                 "  --watch NAME       with --screenshot: plot this alias or link (repeatable)\n"
                 "  --sheet N          with --screenshot: show the N-th sheet\n"
                 "  --wire X,Y,X2,Y2   with --screenshot: start a wire at the sheet point X,Y\n"
                 "                     (a pin) and show it drawn to X2,Y2\n"
                 "  -h, --help         this text\n"
                 "  --version          the program's version\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h")
            return help();
        if (a == "--version") {
            std::cout << "quorix " << QUORIX_VERSION << "\n";
            return 0;
        }
    }
    qx::TApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(qx::THlavni_formular::kApplicationTitle));

    QString project;
    QString screenshot;
    QString statusLog;
    double runSeconds = 0;
    bool crossref = false;
    QStringList watched;
    int sheetNumber = 0;
    QList<int> wire;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--crossref")) {
            crossref = true;
        } else if (a == QLatin1String("--watch")) {
            if (i + 1 >= args.size())
                return usage("an option lacks its value");
            watched << args[++i];
        } else if (a == QLatin1String("--sheet") || a == QLatin1String("--wire")) {
            if (i + 1 >= args.size())
                return usage("an option lacks its value");
            const QString value = args[++i];
            bool ok = true;
            if (a == QLatin1String("--sheet")) {
                sheetNumber = value.toInt(&ok);
                if (!ok || sheetNumber < 1)
                    return usage("--sheet takes a sheet's number (1 for the first)");
                continue;
            }
            wire.clear();
            for (const QString& part : value.split(QLatin1Char(','))) {
                wire << part.toInt(&ok);
                if (!ok)
                    break;
            }
            if (!ok || wire.size() != 4)
                return usage("--wire takes four sheet coordinates X,Y,X2,Y2");
        } else if (a == QLatin1String("--status-log")) {
            if (i + 1 >= args.size())
                return usage("an option lacks its value");
            statusLog = args[++i];
        } else if (a == QLatin1String("--screenshot") || a == QLatin1String("--run")) {
            if (i + 1 >= args.size())
                return usage("an option lacks its value");
            const QString value = args[++i];
            if (a == QLatin1String("--screenshot")) {
                screenshot = value;
            } else {
                bool ok = false;
                runSeconds = value.toDouble(&ok);
                if (!ok || runSeconds < 0 || runSeconds > 3600)
                    return usage("--run takes a number of seconds (0 to 3600)");
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage("unknown option");
        } else if (project.isEmpty()) {
            project = a;
        } else {
            return usage("one project file only");
        }
    }
    if ((runSeconds > 0 || crossref || !watched.isEmpty() || sheetNumber > 0 || !wire.isEmpty()) && screenshot.isEmpty())
        return usage("--run, --crossref, --watch, --sheet and --wire go with --screenshot");

    // The start directory: the current directory when it holds a library;
    // else the directory of the project named, when that holds one; else
    // the user's workspace, made on first start with the demo, which opens.
    const std::filesystem::path current = std::filesystem::current_path();
    std::filesystem::path startDir = current;
    if (!qx::TWorkspace::holdsLibrary(current)) {
        std::filesystem::path projectDir;
        if (!project.isEmpty())
            projectDir = std::filesystem::absolute(qx::textPath(qx::fromUnicode(project))).parent_path();
        if (!projectDir.empty() && qx::TWorkspace::holdsLibrary(projectDir)) {
            startDir = projectDir;
        } else {
            qx::TWorkspace workspace = qx::TWorkspace::installed();
            try {
                startDir = workspace.startDir(current);
            } catch (const qx::Error& e) {
                const QString text = qx::toUnicode(e.message());
                if (screenshot.isEmpty())
                    QMessageBox::critical(nullptr, QString::fromUtf8(qx::THlavni_formular::kApplicationTitle), text);
                else
                    std::cerr << "quorix: " << text.toStdString() << "\n";
                return 1;
            }
            if (workspace.created() && project.isEmpty())
                project = qx::toUnicode(qx::pathText(workspace.demoProject()));
        }
    }
    if (startDir != current) {
        // Names given relative to where the program was started keep meaning
        // what they meant.
        if (!project.isEmpty())
            project = qx::toUnicode(qx::pathText(std::filesystem::absolute(qx::textPath(qx::fromUnicode(project)))));
        if (!screenshot.isEmpty())
            screenshot = QString::fromStdString(std::filesystem::absolute(screenshot.toStdString()).string());
        if (!statusLog.isEmpty())
            statusLog = QString::fromStdString(std::filesystem::absolute(statusLog.toStdString()).string());
        std::filesystem::current_path(startDir);
    }
    QFile statusFile(statusLog); // outlives the window that writes to it
    qx::THlavni_formular window(qx::TLibrary::global(), startDir);
    if (!statusLog.isEmpty()) {
        if (!statusFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            std::cerr << "quorix: cannot write " << statusLog.toStdString() << "\n";
            return 1;
        }
        window.statusShown = [&statusFile](const QString& text) {
            statusFile.write(text.toUtf8() + '\n');
            statusFile.flush();
        };
    }
    if (!screenshot.isEmpty()) {
        window.writeOnClose = false;
        window.Guard().locking = false;
        window.ask = [](const QString&, const QString&) { return false; };
        window.tell = [](const QString& text) { std::cerr << "quorix: " << text.toStdString() << "\n"; };
        app.report = nullptr; // already on standard error
    }
    if (!window.StartUp(project))
        return 1;
    if (screenshot.isEmpty())
        return QApplication::exec();
    // Pictures show the whole page of a sheet.
    window.resize(std::max(window.width(), 1160), std::max(window.height(), 860));
    if (crossref) {
        window.resize(std::max(window.width(), 1200), std::max(window.height(), 700));
        window.Action("NastrojeKrizoveOdkazy")->trigger();
        window.resizeDocks({ &window.CrossReferences() }, { 560 }, Qt::Horizontal);
    }
    if (!watched.isEmpty())
        window.resize(std::max(window.width(), 1000), std::max(window.height(), 700));
    for (const QString& name : watched) {
        if (!window.Trends().Watch(window.Project(), qx::fromUnicode(name))) {
            std::cerr << "quorix: nothing to watch named " << name.toStdString() << "\n";
            return 1;
        }
    }

    if (sheetNumber > 0) {
        if (sheetNumber > int(window.Project().sheets.size())) {
            std::cerr << "quorix: the project has no sheet " << sheetNumber << "\n";
            return 1;
        }
        window.Tabs()->setCurrentIndex(sheetNumber - 1);
    }

    int status = 0;
    // The wire's start clicked and the mouse moved on, as the user would.
    auto drawWire = [&] {
        qx::TSheetView* view = window.View(window.Project().current);
        if (!view)
            return false;
        auto send = [view](QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPoint at = view->FromSheet(QPoint(x, y));
            QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, wire[0], wire[1], Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, wire[0], wire[1], Qt::LeftButton, Qt::NoButton);
        send(QEvent::MouseMove, wire[2], wire[3], Qt::NoButton, Qt::NoButton);
        return window.Editor().View().rubberWire;
    };
    auto shoot = [&] {
        if (!wire.isEmpty() && !drawWire()) {
            std::cerr << "quorix: no wire starts at " << wire[0] << "," << wire[1] << "\n";
            status = 1;
            window.close();
            QApplication::quit();
            return;
        }
        window.Trends().Redraw();
        QApplication::processEvents(); // the chart lays its axes out anew
        const QPixmap picture = window.grab();
        if (!picture.save(screenshot, "PNG")) {
            std::cerr << "quorix: cannot write " << screenshot.toStdString() << "\n";
            status = 1;
        }
        window.close();
        QApplication::quit();
    };
    if (runSeconds > 0) {
        window.Controller().OpenPort(qx::TController::TPortChoice {});
        window.PlcRun();
        QTimer::singleShot(int(runSeconds * 1000), &window, shoot);
    } else {
        QTimer::singleShot(300, &window, shoot);
    }
    QApplication::exec();
    return status;
}
