#include "Commands.h"
#include "Console.h"
#include "TransferRun.h"

#include "Cp1250.h"
#include "Error.h"
#include "TGrafPrvek.h"
#include "TImages.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TPollPlan.h"
#include "TProjekt.h"
#include "ProjectLoading.h"
#include "TSchema.h"
#include "TTrendRecorder.h"
#include "ValueFormat.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>

namespace qx::cli {

namespace {

using Reader = std::function<std::string()>;

struct Watch {
    Reader read;
    std::function<TRamRange()> where; // its bytes in the RAM image, once compiled
    TRamRange range;
};

// NAME: an item alias (the first item of the project that has it) or a link
// name; the value as its display format shows it.
Watch watchOf(TProjekt& project, const std::string& name)
{
    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items)
                if (item->alias == name) {
                    TItem* found = item.get();
                    return { [found] { return found->FormattedValue(); },
                             [found] { return TPollPlan::SignalRange(found->Address(), found->Size()); }, {} };
                }
    if (TOdkaz* link = project.links.FindLink(name))
        return { [link] { return formatValue(link->SignalValue(), link->SignalSize(), link->SignalFormat()); },
                 [link] { return TPollPlan::SignalRange(link->SignalAddress(), link->SignalSize()); }, {} };
    throw UsageError("--watch " + toUtf8(name) + ": no item alias or link of that name");
}

// " [N ms]": how old the data of a printed line is.
std::string ageText(int64_t ms)
{
    return " [" + (ms < 0 ? std::string("?") : std::to_string(ms)) + " ms]";
}

} // namespace

int runMonitor(const std::vector<std::string>& raw)
{
    std::set<std::string> options = kTransferOptions;
    options.insert({ "polls", "watch", "csv", "sheet" });
    CliArgs args(raw, options, { "run", "full" });
    const long polls = args.number("polls").value_or(0);
    if (polls < 0)
        throw UsageError("--polls must not be negative");
    const auto loaded = loadProject("monitor", args);
    TProjekt& project = *loaded->project;
    std::vector<std::pair<std::string, Watch>> watches;
    for (const std::string& word : args.values("watch")) {
        const std::string name = argText(word);
        watches.emplace_back(name, watchOf(project, name));
    }
    const TSchema* planSheet = args.has("sheet") ? &sheetOption(args, project) : nullptr;

    // --csv: the trend's CSV lines, one per poll, written as they come.
    TTrendRecorder trend;
    std::ofstream csv;
    std::string csvName;
    if (const auto file = args.value("csv")) {
        csvName = argText(*file);
        for (const auto& [name, read] : watches)
            trend.Add(project, name);
        csv.open(textPath(csvName), std::ios::binary | std::ios::trunc);
        if (!csv)
            throw Error("Cannot write " + csvName);
        csv << TTrendRecorder::CsvHeader(trend.Signals());
        csv.flush();
    }
    const auto started = std::chrono::steady_clock::now();

    TImages images;
    TransferSession transfer(args, project, images);
    TLinkSession& session = transfer.session;

    // Addresses come from compilation: compiled here (a failure is reported
    // by the worker as for download), then --sheet N polls what that sheet
    // shows and the watches; --full the whole used RAM at every poll.
    if (!project.compiled && (planSheet || !watches.empty()))
        session.Compile();
    for (auto& [name, watch] : watches)
        watch.range = project.compiled ? watch.where() : TRamRange {};
    TPollPlan plan;
    if (planSheet && !args.has("full") && project.compiled) {
        plan.AddSheet(*planSheet);
        for (const auto& [name, watch] : watches)
            if (watch.range.count > 0)
                plan.Add(watch.range.offset, watch.range.count);
    }

    // After every poll, on the worker's thread: the status and the values of
    // the image just read, for this thread to print.
    std::mutex lock;
    std::deque<std::string> lines, csvLines;
    long done = 0;
    // The watched values; "?" after one read before the last good poll.
    const auto values = [&] {
        std::string text;
        for (const auto& [name, watch] : watches) {
            std::string value;
            try {
                value = watch.read();
            } catch (const Error& e) {
                value = "?(" + e.message() + ")";
            }
            const bool fresh = watch.range.count > 0
                && session.state.IsFresh(watch.range.offset, watch.range.count) && !session.state.linkLost;
            text += " " + name + "=" + value + (fresh ? "" : "?");
        }
        return text;
    };
    session.polled = [&] {
        std::string line = TLinkState::StatusText(session.state.Status()) + ageText(0) + values();
        std::string csvLine;
        if (csv.is_open()) {
            trend.Record(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            csvLine = TTrendRecorder::CsvLine(trend.Signals(), *trend.Last());
        }
        project.ram.ClearNewData();
        {
            std::lock_guard guard(lock);
            lines.push_back(std::move(line));
            if (!csvLine.empty())
                csvLines.push_back(std::move(csvLine));
        }
        if (++done == polls)
            session.RequestStop();
    };
    // While the line is dead: once a second the last values, marked stale.
    auto lastLostLine = std::chrono::steady_clock::time_point {};
    const auto print = [&] {
        std::deque<std::string> ready, readyCsv;
        {
            std::lock_guard guard(lock);
            ready.swap(lines);
            readyCsv.swap(csvLines);
        }
        const auto now = std::chrono::steady_clock::now();
        if (session.state.linkLost && session.state.connected && now - lastLostLine >= std::chrono::seconds(1)) {
            lastLostLine = now;
            ready.push_back(std::string(linkText::kLinkLost) + ageText(session.state.MsSinceGoodPoll()) + values());
        }
        for (const std::string& line : ready)
            printLine(line);
        std::cout.flush();
        for (const std::string& line : readyCsv)
            csv << line;
        if (!readyCsv.empty())
            csv.flush();
    };

    session.state.fullPoll = args.has("full");
    if (!plan.Empty())
        session.state.SetPollPlan(plan);
    session.state.monitorRequested = true;
    if (args.has("run"))
        session.state.runRequest = true;
    const std::string text = runWorker(session, print, false);
    if (csv.is_open() && !csv) {
        printError("Cannot write " + csvName);
        return kFailed;
    }
    if (session.Failed() || done == 0) { // an error, or stopped before monitoring began
        printError(shownText(text));
        return kFailed;
    }
    printLine(linkText::kOk);
    return kOk;
}

} // namespace qx::cli
