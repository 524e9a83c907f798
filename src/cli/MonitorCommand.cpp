#include "Commands.h"
#include "Console.h"
#include "TransferRun.h"

#include "Cp1250.h"
#include "Error.h"
#include "TGrafPrvek.h"
#include "TImages.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "ValueFormat.h"

#include <deque>
#include <iostream>
#include <mutex>

namespace qx::cli {

namespace {

using Reader = std::function<std::string()>;

// NAME: an item alias (the first item of the project that has it) or a link
// name; the value as its display format shows it.
Reader watchReader(TProjekt& project, const std::string& name)
{
    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items)
                if (item->alias == name) {
                    TItem* found = item.get();
                    return [found] { return found->FormattedValue(); };
                }
    if (TOdkaz* link = project.links.FindLink(name))
        return [link] { return formatValue(link->SignalValue(), link->SignalSize(), link->SignalFormat()); };
    throw UsageError("--watch " + toUtf8(name) + ": no item alias or link of that name");
}

} // namespace

int runMonitor(const std::vector<std::string>& raw)
{
    std::set<std::string> options = kTransferOptions;
    options.insert({ "polls", "watch" });
    CliArgs args(raw, options, { "run" });
    const long polls = args.number("polls").value_or(0);
    if (polls < 0)
        throw UsageError("--polls must not be negative");
    const auto loaded = loadProject("monitor", args);
    TProjekt& project = *loaded->project;
    std::vector<std::pair<std::string, Reader>> watches;
    for (const std::string& word : args.values("watch")) {
        const std::string name = argText(word);
        watches.emplace_back(name, watchReader(project, name));
    }

    TImages images;
    TransferSession transfer(args, project, images);
    TLinkSession& session = transfer.session;

    // After every poll, on the worker's thread: the status and the values of
    // the image just read, for this thread to print.
    std::mutex lock;
    std::deque<std::string> lines;
    long done = 0;
    session.polled = [&] {
        std::string line = TLinkState::StatusText(session.state.Status());
        for (const auto& [name, read] : watches) {
            std::string value;
            try {
                value = read();
            } catch (const Error& e) {
                value = "?(" + e.message() + ")";
            }
            line += " " + name + "=" + value;
        }
        project.ram.ClearNewData();
        {
            std::lock_guard guard(lock);
            lines.push_back(std::move(line));
        }
        if (++done == polls)
            session.RequestStop();
    };
    const auto print = [&] {
        std::deque<std::string> ready;
        {
            std::lock_guard guard(lock);
            ready.swap(lines);
        }
        for (const std::string& line : ready)
            printLine(line);
        std::cout.flush();
    };

    session.state.monitorRequested = true;
    if (args.has("run"))
        session.state.runRequest = true;
    const std::string text = runWorker(session, print, false);
    if (session.Failed() || done == 0) { // an error, or stopped before monitoring began
        printError(shownText(text));
        return kFailed;
    }
    printLine(linkText::kOk);
    return kOk;
}

} // namespace qx::cli
