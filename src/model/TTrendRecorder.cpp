#include "TTrendRecorder.h"

#include "DocumentFiles.h"
#include "Error.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "ValueFormat.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

namespace qx {

namespace {

// A field with the separator in it is quoted (names cannot hold quotes).
std::string csvField(const std::string& text)
{
    if (text.find(TTrendRecorder::kSeparator) == std::string::npos)
        return text;
    return '"' + text + '"';
}

} // namespace

bool TTrendRecorder::Add(TItem& item)
{
    if (item.alias.empty())
        return false;
    std::lock_guard guard(lock_);
    for (const Signal& s : signals_)
        if (s.item == &item)
            return false;
    signals_.push_back({ item.alias, item.Size(), item.Format(), &item, nullptr });
    return true;
}

bool TTrendRecorder::Add(TOdkaz& link)
{
    std::lock_guard guard(lock_);
    for (const Signal& s : signals_)
        if (s.link == &link)
            return false;
    signals_.push_back({ link.Name(), link.SignalSize(), link.SignalFormat(), nullptr, &link });
    return true;
}

bool TTrendRecorder::Add(TProjekt& project, const std::string& name)
{
    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items)
                if (item->alias == name)
                    return Add(*item);
    if (TOdkaz* link = project.links.FindLink(name))
        return Add(*link);
    return false;
}

void TTrendRecorder::Remove(std::size_t index)
{
    std::lock_guard guard(lock_);
    if (index >= signals_.size())
        return;
    signals_.erase(signals_.begin() + std::ptrdiff_t(index));
    for (Sample& sample : samples_)
        if (index < sample.values.size())
            sample.values.erase(sample.values.begin() + std::ptrdiff_t(index));
}

void TTrendRecorder::Forget(const TPrvek& object)
{
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard guard(lock_);
            const auto found = std::find_if(signals_.begin(), signals_.end(), [&](const Signal& s) {
                return s.link == &object || (s.item && s.item->owner == &object);
            });
            if (found == signals_.end())
                return;
            index = std::size_t(found - signals_.begin());
        }
        Remove(index);
    }
}

void TTrendRecorder::Clear()
{
    std::lock_guard guard(lock_);
    signals_.clear();
    samples_.clear();
}

std::vector<TTrendRecorder::Signal> TTrendRecorder::Signals() const
{
    std::lock_guard guard(lock_);
    return signals_;
}

int32_t TTrendRecorder::read(const Signal& signal)
{
    return signal.item ? signal.item->CurrentValue() : signal.link->SignalValue();
}

void TTrendRecorder::Record(double time)
{
    std::lock_guard guard(lock_);
    if (paused)
        return;
    Sample sample { time, {} };
    sample.values.reserve(signals_.size());
    for (const Signal& signal : signals_) {
        try {
            sample.values.push_back(read(signal));
        } catch (const Error&) {
            sample.values.push_back(std::nullopt);
        }
    }
    samples_.push_back(std::move(sample));
    while (!samples_.empty() && samples_.front().time < time - kMaxWindow)
        samples_.pop_front();
}

void TTrendRecorder::SetWindow(double seconds)
{
    std::lock_guard guard(lock_);
    window_ = std::clamp(seconds, kMinWindow, kMaxWindow);
}

std::vector<TTrendRecorder::Sample> TTrendRecorder::Samples() const
{
    std::lock_guard guard(lock_);
    if (samples_.empty())
        return {};
    const double from = samples_.back().time - window_;
    auto first = std::find_if(samples_.begin(), samples_.end(), [&](const Sample& s) { return s.time >= from; });
    return { first, samples_.end() };
}

std::optional<TTrendRecorder::Sample> TTrendRecorder::Last() const
{
    std::lock_guard guard(lock_);
    if (samples_.empty())
        return std::nullopt;
    return samples_.back();
}

std::string TTrendRecorder::CsvHeader(const std::vector<Signal>& columns)
{
    std::string line(kTimeHeader);
    for (const Signal& signal : columns)
        line += kSeparator + csvField(signal.name);
    return line + "\r\n";
}

std::string TTrendRecorder::CsvLine(const std::vector<Signal>& columns, const Sample& sample)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", sample.time);
    std::string line = time;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        line += kSeparator;
        if (i < sample.values.size() && sample.values[i])
            line += formatValue(*sample.values[i], columns[i].size, columns[i].format);
    }
    return line + "\r\n";
}

std::string TTrendRecorder::Csv() const
{
    const std::vector<Signal> columns = Signals();
    std::string text = CsvHeader(columns);
    for (const Sample& sample : Samples())
        text += CsvLine(columns, sample);
    return text;
}

std::string TTrendRecorder::ExportCsv(TFileSystem& fs, const std::filesystem::path& path) const
{
    try {
        saveFile(fs, path, std::nullopt, Csv());
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

double TTrendRecorder::PlotValue(const Signal& signal, int32_t value)
{
    const int32_t format = signal.format < 0 && signal.format != fmt::kSignedDecimal ? -signal.format : signal.format;
    if (format == fmt::kFloat)
        return double(std::bit_cast<float>(value));
    if (format == fmt::kFixed)
        return std::strtod(formatValue(value, signal.size, signal.format).c_str(), nullptr);
    if (signal.size == 1)
        return value & 1;
    if (signal.size >= 32)
        return signal.format == fmt::kSignedDecimal ? double(value) : double(uint32_t(value));
    const uint32_t mask = (1u << signal.size) - 1;
    const uint32_t bits = uint32_t(value) & mask;
    if (signal.format == fmt::kSignedDecimal && (bits >> (signal.size - 1)))
        return double(int64_t(bits) - int64_t(mask) - 1);
    return double(bits);
}

} // namespace qx
