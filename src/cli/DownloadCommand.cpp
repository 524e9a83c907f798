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
    TComPort& port = TComPort::instance();
    PortCloser closer { port };
    const TPlcSettings settings = openTransferPort(args, port);
    TLinkSession session(*loaded->project, images, port);
    session.state.SetSettings(settings);
    session.compile = [&] { return compileForTransfer(*loaded->project, images, session.state); };
    (args.has("always") ? session.state.downloadAlways : session.state.downloadRequested) = true;

    const std::string text = shownText(runWorker(session));
    if (session.Failed() || text != linkText::kOk) {
        printError(text);
        return kFailed;
    }
    printLine(text);
    return kOk;
}

} // namespace qx::cli
