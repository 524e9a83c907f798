#include "Commands.h"
#include "Console.h"
#include "TransferRun.h"

#include "Cp1250.h"
#include "Error.h"
#include "TImages.h"
#include "TProjekt.h"
#include "UpgradeFile.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace qx::cli {

namespace {

// Asks the question on standard error; yes is "a", "ano", "y" or "yes".
bool confirmed(const std::string& question)
{
    std::cout.flush();
    std::cerr << toUtf8(question) << " [a/n] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return answer == "a" || answer == "ano" || answer == "y" || answer == "yes";
}

} // namespace

int runUpgrade(const std::vector<std::string>& raw)
{
    CliArgs args(raw, kTransferOptions, { "yes" });
    if (args.positional().size() != 1)
        throw UsageError("upgrade takes one upgrade file");
    const std::string file = argText(args.positional().front());
    TImages images;
    std::string title;
    try {
        title = loadUpgradeFile(images, textPath(file));
    } catch (const Error& e) {
        throw Error("Chyba:" + e.message());
    }
    printLine(title);
    if (!args.has("yes") && !confirmed(std::string("Provést upgrade na \""_w) + file + "\"?")) {
        printLine(std::string("Přerušeno."_w));
        return kFailed;
    }

    TComPort& port = TComPort::instance();
    PortCloser closer { port };
    const TPlcSettings settings = openTransferPort(args, port);
    TProjekt project;
    TLinkSession session(project, images, port);
    session.state.SetSettings(settings);
    session.state.upgradeRequested = true;
    std::cerr << "Upgrade..." << std::endl;

    const std::string text = shownText(runWorker(session));
    if (session.Failed() || text != linkText::kOk) {
        printError(text);
        return kFailed;
    }
    printLine(text);
    return kOk;
}

} // namespace qx::cli
