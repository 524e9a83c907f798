#include "Commands.h"
#include "Console.h"
#include "TransferRun.h"

#include "TImages.h"

namespace qx::cli {

int runCompare(const std::vector<std::string>& raw)
{
    CliArgs args(raw, kTransferOptions, {});
    const auto loaded = loadProject("compare", args);
    TImages images;
    TransferSession transfer(args, *loaded->project, images);
    TLinkSession& session = transfer.session;
    session.state.compareRequested = true;

    const std::string text = shownText(session.state.FinalText(runWorker(session)));
    if (session.Failed() || session.state.compareResult < 0) {
        printError(text);
        return kFailed;
    }
    printLine(text);
    return session.state.compareResult == 1 ? kOk : kFailed;
}

} // namespace qx::cli
