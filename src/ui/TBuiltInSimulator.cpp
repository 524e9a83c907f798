#include "TBuiltInSimulator.h"

#include "TLoopbackStream.h"

#include <vector>

namespace qx {

TBuiltInSimulator::TBuiltInSimulator() : controller_(1)
{
    controller_.runtime().terminals().setFromText("DI0=1");
}

std::unique_ptr<TByteStream> TBuiltInSimulator::MakeStream()
{
    auto stream = std::make_unique<TLoopbackStream>();
    stream->setResponder([this](std::span<const uint8_t> written, TLoopbackStream& s) {
        std::vector<std::vector<uint8_t>> frames;
        receiver_.feed(written.data(), written.size(), frames);
        for (const auto& frame : frames)
            if (auto reply = controller_.handle(frame))
                s.queueInput(*reply);
    });
    return stream;
}

} // namespace qx
