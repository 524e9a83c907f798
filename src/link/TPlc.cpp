#include "TPlc.h"

#include "ControllerServices.h"
#include "Error.h"

#include <algorithm>
#include <cstring>

namespace qx {


TPlc::TPlc(TComPort& port, TPlcSettings& settings) : port_(port), settings_(settings) {}

std::string TPlc::shownProjectId(const std::string& projectId)
{
    return projectId.empty() ? std::string(plcText::kNoProject) : projectId;
}

uint32_t replyTimeoutFor(const TPlcSettings& settings, uint32_t extraMs)
{
    if (settings.replyTimeoutMs >= 0)
        return uint32_t(settings.replyTimeoutMs) + extraMs;
    return uint32_t(std::max(0, settings.config.Delay) + 2 * std::max(0, settings.config.Loop)) + extraMs;
}

uint32_t TPlc::replyTimeout(uint32_t extraMs) const
{
    return replyTimeoutFor(settings_, extraMs);
}

TPbRequest TPlc::request(uint32_t extraMs) const
{
    TPbRequest rq;
    rq.port = &port_;
    rq.DA = settings_.answerAddress;
    rq.SA = settings_.SA;
    rq.timeout = replyTimeout(extraMs);
    return rq;
}

bool TPlc::repeat(const std::function<bool()>& service, bool resetPort)
{
    for (int attempt = 0; attempt < std::max(1, settings_.attempts); ++attempt) {
        if (service())
            return true;
        if (resetPort)
            port_.Reset();
    }
    return false;
}

bool TPlc::readProjectId(std::string& text)
{
    TScrambler key;
    uint8_t seed[4];
    key.seed(cmd::kSeedOnly, clock(), seed);
    TPbRequest rq = request();
    rq.writeArea = area::kCommand;
    rq.writeAddress = 0;
    rq.setWriteData(seed);
    rq.readArea = area::kDataFlash;
    rq.readAddress = layout::flashAddress(desc::kName);
    rq.readCount = desc::kProjectIdSize;
    std::array<uint8_t, desc::kProjectIdSize> data {};
    if (!repeat([&] { return WriteRead(rq, data.data()); }, false))
        return false;
    key.scramble(data);
    text = areaText(data.data(), data.size());
    return true;
}

bool TPlc::readIdText(std::string& text)
{
    TPbRequest rq = request();
    rq.readArea = area::kIdText;
    rq.readCount = area::kIdTextSize;
    std::array<uint8_t, area::kIdTextSize> data {};
    if (!repeat([&] { return Read(rq, data.data()); }, false))
        return false;
    text = areaText(data.data(), data.size());
    return true;
}

bool TPlc::readConfig(TPlcConfig& config)
{
    TPbRequest rq = request();
    rq.readArea = area::kConfig;
    rq.readCount = TPlcConfig::kSize;
    std::array<uint8_t, TPlcConfig::kSize> block {};
    if (!repeat([&] { return Read(rq, block.data()); }, false))
        return false;
    config = TPlcConfig::decode(block);
    settings_.config = config;
    settings_.answerAddress = uint8_t(config.PBaddr);
    return true;
}

TControllerSettings TPlc::readSettings(const std::string* ownProjectId)
{
    TControllerSettings s;
    bool ok;
    if (ownProjectId) {
        s.projectId = ownProjectId->substr(0, desc::kProjectIdSize - 1);
        ok = true;
    } else {
        ok = readProjectId(s.projectId);
    }
    ok = ok && readIdText(s.idText) && readConfig(s.config);
    if (!ok)
        throw Error(std::string(plcText::kReadFailed));
    return s;
}

bool TPlc::writeConfig(const TPlcConfig& config)
{
    const auto block = config.encode();
    TPbRequest rq = request(kConfigWriteExtraMs);
    rq.writeArea = area::kConfig;
    rq.setWriteData(block);
    if (!repeat([&] { return Write(rq); }, false))
        return false;
    settings_.config = config.clamped();
    settings_.answerAddress = uint8_t(settings_.config.PBaddr);
    return true;
}

void TPlc::write(const TRamWritePlan& value)
{
    TPbRequest rq = request();
    rq.readArea = area::kCommand;
    rq.readAddress = status::kAddress;
    rq.readCount = uint8_t(status_.size());
    const TRamWritePlan::Part& first = value.parts.at(0);
    rq.writeArea = first.area;
    rq.writeAddress = first.offset;
    rq.setWriteData(first.data);
    TStatusBlock status {};
    bool ok;
    if (value.parts.size() > 1) {
        const TRamWritePlan::Part& p = value.parts[1];
        TWritePart second { p.area, p.offset, p.data };
        ok = repeat([&] { return DoubleWriteRead(rq, status.data(), second); }, true);
    } else {
        ok = repeat([&] { return WriteRead(rq, status.data()); }, true);
    }
    if (!ok)
        throw Error(std::string(plcText::kCommunicationError));
    status_ = status;
}

void TPlc::writeBit(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    write(TRamWritePlan::bit(ram, bitAddress, value));
}

void TPlc::writeByte(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    write(TRamWritePlan::byte(ram, bitAddress, value));
}

void TPlc::writeWord(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    write(TRamWritePlan::word(ram, bitAddress, value));
}

void TPlc::writeLong(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    write(TRamWritePlan::longValue(ram, bitAddress, value));
}

bool TPlc::readStatus()
{
    TPbRequest rq = request();
    rq.readArea = area::kCommand;
    rq.readAddress = status::kAddress;
    rq.readCount = uint8_t(status_.size());
    TStatusBlock status {};
    if (!repeat([&] { return Read(rq, status.data()); }, false))
        return false;
    status_ = status;
    return true;
}

} // namespace qx
