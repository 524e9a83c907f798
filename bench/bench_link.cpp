// Monitoring polls per second and download time of the transfer worker
// against quorix-sim on a pseudo-terminal paced as a real line, compared with
// what the line itself allows: the bytes the protocol moves (requests and
// replies as counted at the port, 11 bits a character with parity) divided by
// the line rate.
//
// On the pseudo-terminal the simulator paces its replies as the line would,
// and waits its reply delay (Delay, set to 1 ms here, the least the
// configuration takes) before each; the tool's requests reach it at once. So
// a real line would take the requests' time on top of what is measured:
//
//   real-line estimate = measured + request bytes x character time
//   line limit         = (request + reply bytes) x character time
//   ratio              = real-line estimate / (line limit + Delay x exchanges)
//
// A ratio of 1 means that the tool adds nothing to what the line and the
// controller's delay cost.
//
// Then one sheet's refreshes per second with the poll plan against the full
// poll, and their ratio, on the benchmark project of BenchProject.h.
//
// usage: bench_link [--sim PATH] [--seconds N] [--workspace DIR]   (DIR: the module library, ./workspace)

#include "BenchProject.h"
#include "ControllerMemory.h"
#include "Cp1250.h"
#include "TComPort.h"
#include "TImages.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TLinkSession.h"
#include "TPollPlan.h"
#include "TProjekt.h"
#include "TSerialStream.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qx;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBitsPerCharacter = 11; // 8 data bits, even parity, start and stop

// The serial device, counting every byte that passes.
class CountingStream : public TByteStream {
public:
    std::atomic<uint64_t> written { 0 }, read_ { 0 };

    TStreamStatus open(const TSerialSettings& s) override { return inner_.open(s); }
    bool isOpen() const override { return inner_.isOpen(); }
    void close() override { inner_.close(); }
    TStreamStatus reset() override { return inner_.reset(); }
    bool write(const uint8_t* data, std::size_t n, Deadline d) override
    {
        written += n;
        return inner_.write(data, n, d);
    }
    bool drain() override { return inner_.drain(); }
    long read(uint8_t* data, std::size_t n, Deadline d) override
    {
        const long got = inner_.read(data, n, d);
        if (got > 0)
            read_ += uint64_t(got);
        return got;
    }
    void flushInput() override { inner_.flushInput(); }
    unsigned takeLineErrors() override { return inner_.takeLineErrors(); }

private:
    TSerialStream inner_;
};

struct Sim {
    pid_t pid = -1;
    std::string path;

    Sim(const std::string& program, int baud)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        const std::string rate = std::to_string(baud);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(program.c_str(), program.c_str(), "--baud", rate.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char c;
        pollfd p { out[0], POLLIN, 0 };
        while (poll(&p, 1, 30000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            path += c;
        close(out[0]);
    }

    ~Sim()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A project of typical size: 6 KiB of code, 600 bytes of RAM in use.
void fillImages(TImages& images)
{
    images.resetAll();
    auto fill = [](TEPROM& image, int32_t used) {
        for (int32_t i = 0; i < used; ++i)
            image.AppendByte((i * 13 + 7) & 0xFF);
    };
    fill(images.code(), 6000);
    fill(images.init(), 400);
    fill(images.constants(), 300);
    fill(images.data(), 600);
    const std::string name = "Benchmark";
    for (std::size_t i = 0; i < name.size(); ++i)
        images.desc().WriteByte(0xFF7FC4 + int32_t(i), uint8_t(name[i]));
}

void waitFinished(TLinkState& state)
{
    while (!state.workerFinished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void measure(const std::string& simProgram, int baud, double windowSeconds)
{
    Sim sim(simProgram, baud);
    if (sim.path.empty()) {
        std::fprintf(stderr, "bench_link: quorix-sim did not start (%s)\n", simProgram.c_str());
        std::exit(1);
    }
    auto stream = std::make_unique<CountingStream>();
    CountingStream& counts = *stream;
    TComPort port(std::move(stream));
    port.Open(sim.path, baud, false, 500, 0);
    TProjekt project;
    TImages images;
    fillImages(images);
    project.compiled = true;
    TLinkSession session(project, images, port);
    TPlcSettings settings;
    settings.config.Delay = 1;
    session.state.SetSettings(settings);
    const double perByte = double(kBitsPerCharacter) / baud;

    // The first download leaves Delay 1 in the controller's configuration.
    session.state.downloadAlways = true;
    session.Start();
    waitFinished(session.state);
    std::string text = session.Stop();
    if (text != "O.K.") {
        std::fprintf(stderr, "bench_link: download failed: %s\n", text.c_str());
        std::exit(1);
    }

    // Download, timed.
    const uint64_t w0 = counts.written, r0 = counts.read_;
    const uint64_t sent0 = port.sentCount();
    session.state.downloadAlways = true;
    const auto t0 = Clock::now();
    session.Start();
    waitFinished(session.state);
    const double downloadSeconds = seconds(Clock::now() - t0);
    session.Stop();
    const uint64_t downloadRequests = counts.written - w0, downloadReplies = counts.read_ - r0;
    const uint64_t downloadExchanges = port.sentCount() - sent0;
    const double downloadCharge = double(downloadRequests + downloadReplies) * perByte;
    const double downloadDelay = double(downloadExchanges) * 0.001;
    const double downloadEstimate = downloadSeconds + double(downloadRequests) * perByte;

    // Monitoring: polls counted over a window that starts and ends at poll
    // boundaries.
    std::atomic<uint64_t> polls { 0 }, pollWritten { 0 }, pollRead { 0 }, pollSent { 0 };
    std::atomic<int64_t> firstNs { 0 }, lastNs { 0 };
    std::atomic<uint64_t> firstW { 0 }, firstR { 0 }, firstSent { 0 };
    session.polled = [&] {
        const uint64_t n = ++polls;
        const int64_t now = Clock::now().time_since_epoch().count();
        if (n == 2) { // the first poll comes after the control block is cleared
            firstNs = now;
            firstW = counts.written.load();
            firstR = counts.read_.load();
            firstSent = port.sentCount();
        }
        lastNs = now;
        pollWritten = counts.written.load();
        pollRead = counts.read_.load();
        pollSent = port.sentCount();
        project.ram.ClearNewData();
    };
    session.state.monitorRequested = true;
    session.Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds));
    session.Stop();
    const uint64_t counted = polls - 2;
    const double window = double(lastNs - firstNs) * Clock::period::num / Clock::period::den;
    const double pollRequests = double(pollWritten - firstW) / double(counted);
    const double pollReplies = double(pollRead - firstR) / double(counted);
    const double pollExchanges = double(pollSent - firstSent) / double(counted);
    const double pollSeconds = window / double(counted);
    const double pollCharge = (pollRequests + pollReplies) * perByte;
    const double pollDelay = pollExchanges * 0.001;
    const double pollEstimate = pollSeconds + pollRequests * perByte;

    std::printf("%d baud, 11 bits a character, Delay 1 ms\n", baud);
    std::printf("  monitoring: %.2f polls/s on the pseudo-terminal (%llu polls in %.2f s);\n"
                "    a poll: %.0f request + %.0f reply bytes in %.0f exchanges\n",
                1.0 / pollSeconds, static_cast<unsigned long long>(counted), window, pollRequests, pollReplies,
                pollExchanges);
    std::printf("    real-line estimate %.2f polls/s; line limit %.2f polls/s, with Delay %.2f polls/s; ratio %.3f\n",
                1.0 / pollEstimate, 1.0 / pollCharge, 1.0 / (pollCharge + pollDelay),
                pollEstimate / (pollCharge + pollDelay));
    std::printf("  download:   %.3f s on the pseudo-terminal; %llu request + %llu reply bytes in %llu exchanges\n",
                downloadSeconds, static_cast<unsigned long long>(downloadRequests),
                static_cast<unsigned long long>(downloadReplies), static_cast<unsigned long long>(downloadExchanges));
    std::printf("    real-line estimate %.3f s; line limit %.3f s, with Delay %.3f s; ratio %.3f\n", downloadEstimate,
                downloadCharge, downloadCharge + downloadDelay, downloadEstimate / (downloadCharge + downloadDelay));
}

// Polls per second over a window that starts and ends at poll boundaries,
// on the pseudo-terminal and as a real line would take them (the requests'
// bytes added, as above); RAM bytes and reads a poll.
struct PollRate {
    double pty = 0;
    double line = 0;
    double ramBytes = 0;
    double ramReads = 0;
};

PollRate pollRate(TLinkSession& session, TProjekt& project, CountingStream& counts, double perByte,
                  double windowSeconds)
{
    std::atomic<uint64_t> polls { 0 }, firstW { 0 }, lastW { 0 }, firstBytes { 0 }, lastBytes { 0 }, firstReads { 0 },
        lastReads { 0 };
    std::atomic<int64_t> firstNs { 0 }, lastNs { 0 };
    TLinkState& state = session.state;
    session.polled = [&] {
        const uint64_t n = ++polls;
        const int64_t now = Clock::now().time_since_epoch().count();
        if (n == 2) {
            firstNs = now;
            firstW = counts.written.load();
            firstBytes = state.ramBytesRead.load();
            firstReads = state.ramReads.load();
        }
        lastNs = now;
        lastW = counts.written.load();
        lastBytes = state.ramBytesRead.load();
        lastReads = state.ramReads.load();
        project.ram.ClearNewData();
    };
    state.monitorRequested = true;
    session.Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds));
    session.Stop();
    session.polled = nullptr;
    PollRate rate;
    const double window = double(lastNs - firstNs) * Clock::period::num / Clock::period::den;
    if (polls <= 2 || window <= 0)
        return rate;
    const double counted = double(polls - 2);
    const double pollSeconds = window / counted;
    rate.pty = 1.0 / pollSeconds;
    rate.line = 1.0 / (pollSeconds + double(lastW - firstW) / counted * perByte);
    rate.ramBytes = double(lastBytes - firstBytes) / counted;
    rate.ramReads = double(lastReads - firstReads) / counted;
    return rate;
}

// One sheet's values refreshed per second with the poll plan and with the
// full poll, on the benchmark project (72 sheets, the data section filled to
// about 90 %), compiled and downloaded to quorix-sim. The plan is one sheet's
// objects (the window's plan for a sheet shown whole); every poll refreshes
// every value it reads, so refreshes per second are polls per second. Also
// the plan with the whole top 256 bytes of the data section read at every
// poll besides the sheet's objects.
void measurePlan(const std::string& simProgram, TLibrary& library, int baud, double windowSeconds)
{
    Sim sim(simProgram, baud);
    if (sim.path.empty()) {
        std::fprintf(stderr, "bench_link: quorix-sim did not start (%s)\n", simProgram.c_str());
        std::exit(1);
    }
    auto stream = std::make_unique<CountingStream>();
    CountingStream& counts = *stream;
    TComPort port(std::move(stream));
    port.Open(sim.path, baud, false, 500, 0);
    TProjekt project(&library);
    // Compiling writes the work file into the start directory: a temporary one.
    const std::filesystem::path startDir =
        std::filesystem::temp_directory_path() / ("quorix-bench-link-" + std::to_string(::getpid()));
    std::filesystem::create_directories(startDir);
    project.startDir = startDir;
    buildProject(project);
    TImages images;
    TLinkSession session(project, images, port);
    TPlcSettings settings;
    settings.config.Delay = 1;
    session.state.SetSettings(settings);
    session.state.downloadAlways = true;
    session.Start();
    waitFinished(session.state);
    if (const std::string text = session.Stop(); text != "O.K.") {
        std::fprintf(stderr, "bench_link: download failed: %s\n", toUtf8(text).c_str());
        std::exit(1);
    }
    const double perByte = double(kBitsPerCharacter) / baud;
    const TEPROM& data = images.data();
    const int32_t used = data.wrPtr - data.base;

    session.state.fullPoll = true;
    const PollRate full = pollRate(session, project, counts, perByte, windowSeconds);
    const TSchema& sheet = *project.sheets[project.sheets.size() / 2];
    TPollPlan plan;
    plan.AddSheet(sheet);
    session.state.SetPollPlan(plan);
    session.state.fullPoll = false;
    const PollRate planned = pollRate(session, project, counts, perByte, windowSeconds);
    plan.SetReadsTop(true);
    session.state.SetPollPlan(plan);
    const PollRate withTop = pollRate(session, project, counts, perByte, windowSeconds);

    auto line = [&](const char* name, const PollRate& r) {
        std::printf("  %-28s %6.2f refreshes/s on the pseudo-terminal, %6.2f on a real line (est.);"
                    " %4.0f RAM bytes in %4.1f reads a poll; ratio to the full poll %.1f\n",
                    name, r.pty, r.line, r.ramBytes, r.ramReads, full.line > 0 ? r.line / full.line : 0.0);
    };
    std::printf("%d baud, benchmark project: %zu sheets, data section %d of %d bytes in use; one sheet's values\n",
                baud, project.sheets.size(), used, int(layout::kData.length));
    line("full poll", full);
    line("poll plan", planned);
    line("poll plan + top 256 bytes", withTop);
    std::filesystem::remove_all(startDir);
}

} // namespace

int main(int argc, char** argv)
{
    std::string sim = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "src/sim/quorix-sim").string();
    std::filesystem::path workspace = "workspace";
    double windowSeconds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sim") == 0)
            sim = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            windowSeconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--workspace") == 0)
            workspace = argv[i + 1];
    }
    TLibrary library;
    if (std::string error = loadLibrary(library, std::filesystem::absolute(workspace)); !error.empty()) {
        std::fprintf(stderr, "bench_link: %s\n", toUtf8(error).c_str());
        return 1;
    }
    for (int baud : { 38400, 115200 })
        measure(sim, baud, windowSeconds);
    for (int baud : { 38400, 115200 })
        measurePlan(sim, library, baud, windowSeconds);
    return 0;
}
