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

    TProjekt project;
    TransferSession transfer(args, project, images);
    TLinkSession& session = transfer.session;
    session.state.upgradeRequested = true;
    std::cerr << "Upgrade..." << std::endl;
    return reportTransfer(session, shownText(runWorker(session)));
}

} // namespace qx::cli
