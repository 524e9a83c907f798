#pragma once
// The watch list of the trend plot ("Průběhy") and the values recorded for
// it: items (by their alias) and links, sampled at every monitoring poll,
// kept for the longest time window (10 min) and shown for the chosen one
// (10 s to 10 min); CSV export of the window: the time in seconds, then
// one column per signal in the signal's display format, ";" between fields,
// a header line with the names. quorix-cli monitor --csv writes the same
// lines.
//
// Threads: the watch list changes on the project's thread (Add, Remove,
// Forget when an object is about to be destroyed) and so does Record,
// which reads the watched values through the model (the window posts it
// there from TLinkSession::polled, after the poll published the RAM image);
// the window reads Samples on its own thread.
// One lock guards the list and the samples.

#include "Cp1250.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class TFileSystem;
class TItem;
class TOdkaz;
class TPrvek;
class TProjekt;

class TTrendRecorder {
public:
    static constexpr double kMinWindow = 10;  // seconds
    static constexpr double kMaxWindow = 600; // seconds
    static constexpr std::string_view kTimeHeader = "čas [s]"_w;
    static constexpr char kSeparator = ';';

    struct Signal {
        std::string name; // the item's alias or the link's name
        int32_t size = 0; // bits
        int32_t format = 0;
        TItem* item = nullptr;
        TOdkaz* link = nullptr;
    };
    struct Sample {
        double time = 0; // seconds, as the caller counts them
        // One per signal, in the list's order; none where the value could not
        // be read (and for columns added after the sample).
        std::vector<std::optional<int32_t>> values;
    };

    // Adds to the watch list; an object already watched is not added again.
    // Returns whether it was added. An item needs an alias (its column name).
    bool Add(TItem& item);
    bool Add(TOdkaz& link);
    // By name, as quorix-cli --watch takes it: the first item of the project
    // with that alias, else the link of that name (TLinkRegistry::FindLink).
    bool Add(TProjekt& project, const std::string& name);
    void Remove(std::size_t index);
    // The object (an element's items, or a link) is about to be destroyed.
    void Forget(const TPrvek& object);
    // Empties the list and the samples.
    void Clear();
    std::vector<Signal> Signals() const;

    // Reads every watched value now (the project's thread, after a poll).
    // Nothing while paused. Samples older than the longest window go.
    void Record(double time);
    std::atomic<bool> paused { false };

    // The time window shown and exported, clamped to 10 s .. 10 min.
    void SetWindow(double seconds);
    double Window() const { return window_; }
    // The samples of the window (the last sample's time minus the window on).
    std::vector<Sample> Samples() const;
    // The last sample taken, if any.
    std::optional<Sample> Last() const;

    // CSV: the header line, one sample's line (as many values as given
    // columns), all lines of the window (each line ends with "\r\n").
    static std::string CsvHeader(const std::vector<Signal>& columns);
    static std::string CsvLine(const std::vector<Signal>& columns, const Sample& sample);
    std::string Csv() const;
    // Writes Csv() to a file like a saved document. Returns the error text.
    std::string ExportCsv(TFileSystem& fs, const std::filesystem::path& path) const;

    // A value as the plot draws it: bits 0 or 1, values of a signed format
    // (-10) sign-extended from their size, others unsigned.
    static double PlotValue(const Signal& signal, int32_t value);

private:
    static int32_t read(const Signal& signal);

    mutable std::mutex lock_;
    std::vector<Signal> signals_;
    std::deque<Sample> samples_;
    double window_ = 60;
};

} // namespace qx
