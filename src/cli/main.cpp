// quorix-cli: the headless tool. Dispatches to the commands of Commands.cpp.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"

#include "Error.h"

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

// Module symbols are drawn with fonts, which need a GUI application (no
// window system is needed for that); it takes a good part of the start-up,
// so the commands that draw nothing get the core application only.
std::unique_ptr<QCoreApplication> startApplication(const Command& command, int& argc, char** argv)
{
    previousHandler = qInstallMessageHandler(filterQtMessages);
    if (!command.draws)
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
    const Command* command = nullptr;
    for (const Command& c : commands())
        if (name == c.name)
            command = &c;
    if (!command) {
        std::cerr << "quorix-cli: unknown command '" << name << "'\n";
        printUsage(std::cerr);
        return kUsage;
    }
    const auto app = startApplication(*command, argc, argv);
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const std::string& a : args)
        if (a == "--help") {
            std::cout << command->help;
            return kOk;
        }
    try {
        return command->run(args);
    } catch (const UsageError& e) {
        std::cerr << "quorix-cli " << command->name << ": " << e.what() << "\n\n" << command->help;
        return kUsage;
    } catch (const qx::Error& e) {
        printError(e.message());
        return kFailed;
    }
}
