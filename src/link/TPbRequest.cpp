#include "TPbRequest.h"

#include "LittleEndian.h"

#include <algorithm>

namespace qx {

using namespace service;

void TPbRequest::setWriteData(std::span<const uint8_t> data)
{
    const std::size_t n = std::min(data.size(), writeData.size());
    std::copy_n(data.begin(), n, writeData.begin());
    writeCount = uint8_t(n);
}

namespace {

// Start, LE, LE, start: filled in by the port.
std::vector<uint8_t> header(const TPbRequest& rq, uint8_t fc, uint8_t serviceCode)
{
    return { 0, 0, 0, 0, rq.DA, rq.SA, fc, serviceCode };
}

void put16(std::vector<uint8_t>& t, uint16_t v)
{
    uint8_t b[2];
    le::put16(b, v);
    t.insert(t.end(), b, b + 2);
}

void trailer(std::vector<uint8_t>& t)
{
    t.push_back(0); // FCS
    t.push_back(0); // end
}

void putWritePart(std::vector<uint8_t>& t, uint8_t areaCode, uint16_t address, std::span<const uint8_t> data)
{
    t.push_back(areaCode);
    put16(t, address);
    t.push_back(uint8_t(data.size()));
    t.insert(t.end(), data.begin(), data.end());
}

std::span<const uint8_t> firstWrite(const TPbRequest& rq)
{
    return std::span(rq.writeData.data(), std::min<std::size_t>(rq.writeCount, rq.writeData.size()));
}

// Sends the telegram; with a time-out, the reply must pass the check.
template <class Check>
bool exchange(TPbRequest& rq, const std::vector<uint8_t>& telegram, Check check)
{
    if (telegram.empty() || !rq.port)
        return false;
    if (rq.timeout == 0)
        return rq.port->Transfer(telegram, 0, nullptr);
    TReply reply;
    return rq.port->Transfer(telegram, rq.timeout, &reply) && check(reply);
}

bool dataExchange(TPbRequest& rq, const std::vector<uint8_t>& telegram, uint8_t* out)
{
    TReply reply;
    return exchange(rq, telegram, [&](const TReply& r) {
        if (!acceptDataReply(r, rq.SA, rq.readCount))
            return false;
        std::copy_n(r.bytes.begin() + 7, rq.readCount, out);
        return true;
    });
}

} // namespace

std::vector<uint8_t> readTelegram(const TPbRequest& rq)
{
    if (rq.readCount > kMaxRead)
        return {};
    auto t = header(rq, kFcRequestData, kRead);
    t.push_back(rq.readArea);
    put16(t, rq.readAddress);
    t.push_back(rq.readCount);
    trailer(t);
    return t;
}

std::vector<uint8_t> writeTelegram(const TPbRequest& rq)
{
    if (rq.writeCount > kMaxWrite)
        return {};
    auto t = header(rq, kFcSendData, kWrite);
    putWritePart(t, rq.writeArea, rq.writeAddress, firstWrite(rq));
    trailer(t);
    return t;
}

std::vector<uint8_t> writeReadTelegram(const TPbRequest& rq)
{
    if (rq.readCount > kMaxRead || rq.writeCount > kMaxWriteReadWrite)
        return {};
    auto t = header(rq, kFcRequestData, kWriteRead);
    t.push_back(rq.readArea);
    put16(t, rq.readAddress);
    t.push_back(rq.readCount);
    putWritePart(t, rq.writeArea, rq.writeAddress, firstWrite(rq));
    trailer(t);
    return t;
}

std::vector<uint8_t> doubleWriteReadTelegram(const TPbRequest& rq, const TWritePart& second)
{
    if (rq.readCount > kMaxRead || std::size_t(rq.writeCount) + second.data.size() >= kDoubleWriteLimit)
        return {};
    auto t = header(rq, kFcRequestData, kWriteRead);
    t.push_back(rq.readArea);
    put16(t, rq.readAddress);
    t.push_back(rq.readCount);
    putWritePart(t, rq.writeArea, rq.writeAddress, firstWrite(rq));
    putWritePart(t, second.area, second.address, second.data);
    trailer(t);
    return t;
}

bool acceptDataReply(const TReply& r, uint8_t ourSA, uint8_t readCount)
{
    return r.length == std::size_t(readCount) + 9 && r.bytes[0] == fdl::kVariableStart
        && r.bytes[1] == readCount + 3 && (r.bytes[4] == ourSA || ourSA == kAnyAddressee)
        && r.bytes[6] == kFcDataReply;
}

bool acceptAck(const TReply& r)
{
    return r.length == 1 && r.bytes[0] == fdl::kShortAck;
}

bool Read(TPbRequest& rq, uint8_t* out)
{
    return dataExchange(rq, readTelegram(rq), out);
}

bool Write(TPbRequest& rq)
{
    return exchange(rq, writeTelegram(rq), acceptAck);
}

bool WriteRead(TPbRequest& rq, uint8_t* out)
{
    return dataExchange(rq, writeReadTelegram(rq), out);
}

bool DoubleWriteRead(TPbRequest& rq, uint8_t* out, const TWritePart& second)
{
    return dataExchange(rq, doubleWriteReadTelegram(rq, second), out);
}

} // namespace qx
