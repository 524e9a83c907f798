#include "TSimOptions.h"

#include "TProcessImage.h"
#include "TSimController.h"

#include "Cp1250.h"
#include "Error.h"

#include <functional>
#include <map>

namespace qx::sim {

namespace {

long integer(const std::string& option, const std::string& text, long lo, long hi)
{
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(text, &used, 0);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || v < lo || v > hi)
        throw std::invalid_argument("--" + option + " needs a whole number from " + std::to_string(lo) + " to "
                                    + std::to_string(hi) + ", not '" + text + "'");
    return v;
}

double probability(const std::string& option, const std::string& text)
{
    std::size_t used = 0;
    double v = -1;
    try {
        v = std::stod(text, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || !(v >= 0.0 && v <= 1.0))
        throw std::invalid_argument("--" + option + " needs a probability from 0 to 1, not '" + text + "'");
    return v;
}

} // namespace

const char* TSimOptions::usage()
{
    return "usage: quorix-sim [OPTIONS]\n"
           "\n"
           "A simulated Dravik controller on a serial line. Opens a pseudo-terminal\n"
           "(or the device given), prints the path to connect to as the first line of\n"
           "standard output, and answers requests until SIGINT or SIGTERM.\n"
           "\n"
           "  --device PATH          serve this serial device instead of a pseudo-terminal\n"
           "  --link PATH            make a symbolic link to the line at PATH\n"
           "  --id TEXT              identification text (at most 63 characters)\n"
           "  --pbaddr N             station address to answer at, 1..126 (default 1)\n"
           "  --baud N               line speed; on a pseudo-terminal replies are paced\n"
           "                         as a real line at this speed would send them\n"
           "  --parity none|odd|even parity of the line (default even)\n"
           "  --verbose              log every frame on standard error\n"
           "\n"
           "The program (downloaded, then reset and run by the tool):\n"
           "  --input SIGNAL=VALUE   set an input terminal of the process image at\n"
           "                         start: DI0..DI63 take 0 or 1, AI0..AI15 a 16-bit\n"
           "                         value (the tool's RAM writes set them later)\n"
           "  --fast                 run simulated time as fast as the program runs,\n"
           "                         instead of in real time\n"
           "  --trace-io             print every change of the outputs DO0..DO63 and\n"
           "                         AO0..AO15 on standard error, with the simulated time\n"
           "  --flash-dump FILE      at exit, write the code flash (64 KiB) followed by\n"
           "                         the data flash (32 KiB) to FILE\n"
           "\n"
           "Fault injection (probabilities from 0 to 1, per reply):\n"
           "  --seed N               seed of the random sequence (default 1)\n"
           "  --drop P               send no reply\n"
           "  --corrupt P            change one byte of the reply\n"
           "  --wrong-length P       a well-formed reply of the wrong length\n"
           "  --wrong-addressee P    a reply addressed to another station\n"
           "  --late P               answer --late-ms milliseconds late (default 1000)\n"
           "  --noise P              put 1 to 3 noise bytes before the reply\n"
           "  --fault-limit N        inject at most N faults in all\n";
}

TSimOptions TSimOptions::parse(const std::vector<std::string>& args)
{
    TSimOptions o;
    o.idText = TSimController::defaultIdText();
    using Setter = std::function<void(const std::string&, const std::string&)>;
    const std::map<std::string, Setter> valued = {
        { "device", [&](auto&, auto& v) { o.device = v; } },
        { "link", [&](auto&, auto& v) { o.link = v; } },
        { "flash-dump", [&](auto&, auto& v) { o.flashDump = v; } },
        { "id", [&](auto& n, auto& v) {
              std::string text;
              try {
                  text = qx::fromUtf8(v); // the controller's texts are Windows-1250
              } catch (const qx::Error& e) {
                  throw std::invalid_argument("--" + n + ": " + qx::toUtf8(e.message()));
              }
              if (text.size() > area::kIdTextSize - 1)
                  throw std::invalid_argument("--" + n + " takes at most 63 characters");
              o.idText = text;
          } },
        { "pbaddr", [&](auto& n, auto& v) { o.pbaddr = int(integer(n, v, 1, 126)); } },
        { "baud", [&](auto& n, auto& v) { o.baud = int(integer(n, v, 50, 4000000)); } },
        { "parity", [&](auto& n, auto& v) {
              if (v != "none" && v != "odd" && v != "even")
                  throw std::invalid_argument("--" + n + " needs none, odd or even, not '" + v + "'");
              o.parityName = v;
              o.parity = v != "none";
          } },
        { "seed", [&](auto& n, auto& v) { o.faults.seed = uint32_t(integer(n, v, 0, 0xFFFFFFFFL)); } },
        { "drop", [&](auto& n, auto& v) { o.faults.drop = probability(n, v); } },
        { "corrupt", [&](auto& n, auto& v) { o.faults.corrupt = probability(n, v); } },
        { "wrong-length", [&](auto& n, auto& v) { o.faults.wrongLength = probability(n, v); } },
        { "wrong-addressee", [&](auto& n, auto& v) { o.faults.wrongAddressee = probability(n, v); } },
        { "late", [&](auto& n, auto& v) { o.faults.late = probability(n, v); } },
        { "late-ms", [&](auto& n, auto& v) { o.faults.lateMs = int(integer(n, v, 0, 600000)); } },
        { "noise", [&](auto& n, auto& v) { o.faults.noise = probability(n, v); } },
        { "fault-limit", [&](auto& n, auto& v) { o.faults.limit = integer(n, v, 0, 1L << 40); } },
        { "input", [&](auto& n, auto& v) {
              try {
                  TProcessImage().setFromText(v);
              } catch (const qx::Error& e) {
                  throw std::invalid_argument("--" + n + ": " + e.message());
              }
              o.inputs.push_back(v);
          } },
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (a == "--fast") {
            o.fast = true;
            continue;
        }
        if (a == "--trace-io") {
            o.traceIo = true;
            continue;
        }
        if (a.rfind("--", 0) != 0)
            throw std::invalid_argument("unexpected argument '" + a + "'");
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        auto it = valued.find(name);
        if (it == valued.end())
            throw std::invalid_argument("unknown option --" + name);
        if (!inlineValue) {
            if (i + 1 >= args.size())
                throw std::invalid_argument("option --" + name + " needs a value");
            value = args[++i];
        }
        it->second(name, value);
    }
    return o;
}

} // namespace qx::sim
