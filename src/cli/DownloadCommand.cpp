#include "Commands.h"
#include "Console.h"
#include "TransferRun.h"

#include "TImages.h"

namespace qx::cli {

int runDownload(const std::vector<std::string>& raw)
{
    CliArgs args(raw, kTransferOptions, { "always" });
    const auto loaded = loadProject("download", args);
    TImages images;
    TransferSession transfer(args, *loaded->project, images);
    TLinkSession& session = transfer.session;
    (args.has("always") ? session.state.downloadAlways : session.state.downloadRequested) = true;
    return reportTransfer(session, shownText(runWorker(session)));
}

} // namespace qx::cli
