#include "TSimServer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace qx::sim {

namespace {

constexpr int kIdleMs = 100; // a pause that ends a partial frame
constexpr int kTickMs = 10;  // the program runs on between requests at least this often

std::runtime_error systemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

speed_t speedCode(int baud)
{
    static const std::array<std::pair<int, speed_t>, 13> speeds = { {
        { 300, B300 }, { 600, B600 }, { 1200, B1200 }, { 2400, B2400 }, { 4800, B4800 }, { 9600, B9600 },
        { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 }, { 115200, B115200 }, { 230400, B230400 },
        { 460800, B460800 }, { 921600, B921600 },
    } };
    for (auto [b, code] : speeds)
        if (b == baud)
            return code;
    throw std::runtime_error("unsupported line speed " + std::to_string(baud));
}

int64_t nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

TSimServer::TSimServer(TSimController& controller, const TSimOptions& options)
    : controller_(controller), options_(options), faults_(options.faults)
{
}

TSimServer::~TSimServer()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
}

std::string TSimServer::open()
{
    termios tio {};
    if (options_.device.empty()) {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0)
            throw systemError("cannot create a pseudo-terminal");
        const char* name = ptsname(fd_);
        if (!name)
            throw systemError("cannot name the pseudo-terminal");
        std::string path = name;
        slaveFd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (slaveFd_ < 0 || tcgetattr(slaveFd_, &tio) != 0)
            throw systemError("cannot open " + path);
        cfmakeraw(&tio); // no echo, no line editing until the tool sets its own modes
        if (tcsetattr(slaveFd_, TCSANOW, &tio) != 0)
            throw systemError("cannot set " + path);
        pseudoTerminal_ = true;
        return path;
    }
    fd_ = ::open(options_.device.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0 || tcgetattr(fd_, &tio) != 0)
        throw systemError("cannot open " + options_.device);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~tcflag_t(PARENB | PARODD | CSTOPB | CRTSCTS);
    if (options_.parityName == "odd")
        tio.c_cflag |= PARENB | PARODD;
    else if (options_.parityName == "even")
        tio.c_cflag |= PARENB;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = speedCode(options_.baud > 0 ? options_.baud : 38400);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0)
        throw systemError("cannot set " + options_.device);
    tcflush(fd_, TCIOFLUSH);
    return options_.device;
}

void TSimServer::log(const char* what, const std::vector<uint8_t>& bytes, std::string_view note)
{
    if (!options_.verbose)
        return;
    std::string line = what;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    if (!note.empty())
        line += " (" + std::string(note) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Waits ms milliseconds; false when asked to stop meanwhile.
bool TSimServer::waitMs(int ms, int stopFd)
{
    const int64_t end = nowNs() + int64_t(ms) * 1000000;
    for (;;) {
        const int64_t left = end - nowNs();
        if (left <= 0)
            return true;
        pollfd p { stopFd, POLLIN, 0 };
        int r = poll(&p, 1, int((left + 999999) / 1000000));
        if (r > 0)
            return false;
    }
}

bool TSimServer::send(const std::vector<uint8_t>& bytes, int stopFd)
{
    const bool paced = pseudoTerminal_ && options_.baud > 0;
    const int64_t charNs = paced ? int64_t(options_.parity ? 11 : 10) * 1000000000 / options_.baud : 0;
    const int64_t start = nowNs();
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t chunk = bytes.size() - done;
        if (paced) {
            // A character is on the wire charNs after the one before it.
            const int64_t due = start + int64_t(done + 1) * charNs;
            const int64_t left = due - nowNs();
            if (left > 0) {
                if (left > 2000000 && !waitMs(int(left / 1000000), stopFd))
                    return false;
                timespec until { time_t(due / 1000000000), long(due % 1000000000) };
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
            }
            chunk = 1;
        }
        ssize_t w = ::write(fd_, bytes.data() + done, chunk);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        done += std::size_t(w);
    }
    return true;
}

int TSimServer::run(int stopFd)
{
    std::array<uint8_t, 512> buffer {};
    std::vector<std::vector<uint8_t>> frames;
    int64_t lastByteNs = nowNs();
    for (;;) {
        controller_.advance();
        reportFault();
        if (options_.traceIo)
            traceOutputs();
        std::array<pollfd, 2> fds = { { { fd_, POLLIN, 0 }, { stopFd, POLLIN, 0 } } };
        int r = poll(fds.data(), fds.size(), controller_.fast() ? 0 : kTickMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents)
            return 0;
        if (r == 0) {
            if (receiver_.pending() && nowNs() - lastByteNs >= int64_t(kIdleMs) * 1000000)
                receiver_.idle();
            continue;
        }
        lastByteNs = nowNs();
        if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP) && !(fds[0].revents & POLLIN))
            return 1;
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return 1;
        }
        if (n == 0)
            return 1;
        frames.clear();
        receiver_.feed(buffer.data(), std::size_t(n), frames);
        for (const auto& frame : frames) {
            log("rx", frame);
            auto reply = controller_.handle(frame);
            if (!reply)
                continue;
            TFaultedReply out = faults_.apply(std::move(*reply));
            if (!waitMs(controller_.replyDelayMs() + out.extraDelayMs, stopFd))
                return 0;
            log("tx", out.bytes, out.fault == TFault::None ? std::string_view() : faultName(out.fault));
            if (!out.bytes.empty() && !send(out.bytes, stopFd)) {
                pollfd stop { stopFd, POLLIN, 0 };
                return poll(&stop, 1, 0) > 0 ? 0 : 1; // stopped while sending, or the line failed
            }
        }
    }
}

void TSimServer::reportFault()
{
    const std::string& fault = controller_.runtime().fault();
    if (fault == fault_)
        return;
    fault_ = fault;
    if (!fault.empty())
        std::fprintf(stderr, "quorix-sim: the program stopped: %s\n", fault.c_str());
}

void TSimServer::traceOutputs()
{
    const cpu::Bus& bus = controller_.runtime().bus();
    std::vector<TProcessImage::Signal> changed;
    std::vector<uint16_t> now;
    const bool first = outputs_.empty(); // at first, what is not off
    for (int i = 0; i < process::kDigitalCount + process::kAnalogCount; ++i) {
        const TProcessImage::Signal s = i < process::kDigitalCount
            ? TProcessImage::Signal { TProcessImage::Kind::DO, i }
            : TProcessImage::Signal { TProcessImage::Kind::AO, i - process::kDigitalCount };
        now.push_back(TProcessImage::read(bus, s));
        if (first ? now.back() != 0 : outputs_[std::size_t(i)] != now.back())
            changed.push_back(s);
    }
    outputs_ = now;
    if (changed.empty())
        return;
    const uint64_t us = controller_.runtime().nowUs();
    std::fprintf(stderr, "quorix-sim: %llu.%03llu s %s\n", static_cast<unsigned long long>(us / 1000000),
                 static_cast<unsigned long long>(us / 1000 % 1000), TProcessImage::describe(bus, changed).c_str());
}

} // namespace qx::sim
