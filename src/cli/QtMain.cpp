// quorix-cli-qt: the part of the headless tool that runs with Qt. quorix-cli
// hands it every command that needs a Qt application, and the command list;
// it runs every command of Commands.cpp.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <iostream>
#include <memory>

using namespace qx::cli;

namespace {

void printUsage(std::ostream& out)
{
    out << "usage: quorix-cli COMMAND [OPTIONS] [ARGS]\n\nCommands:\n";
    for (const Command& c : commands()) {
        std::string name = c.name;
        name.resize(std::max<std::size_t>(name.size(), 12), ' ');
        out << "  " << name << "  " << c.summary << '\n';
    }
    out << "\nquorix-cli COMMAND --help describes a command.\n";
}

// Qt complains about a missing XDG runtime directory when the GUI part starts
// without a desktop session; that note is not ours to print.
QtMessageHandler previousHandler = nullptr;

void filterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The GUI application takes a good part of the start-up: only the commands
// that draw get it.
std::unique_ptr<QCoreApplication> startApplication(const Command& command, int& argc, char** argv)
{
    if (command.application == Application::None)
        return nullptr;
    previousHandler = qInstallMessageHandler(filterQtMessages);
    if (command.application == Application::Core)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(std::cerr);
        return kUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(std::cout);
        return kOk;
    }
    const Command* command = findCommand(commands(), name);
    if (!command) {
        std::cerr << "quorix-cli: unknown command '" << name << "'\n";
        printUsage(std::cerr);
        return kUsage;
    }
    const auto app = startApplication(*command, argc, argv);
    return runCommand(*command, std::vector<std::string>(argv + 2, argv + argc));
}
