#include "TSerialStream.h"

#include "Cp1250.h"
#include "TParmrkDecoder.h"

#include <QSerialPort>
#include "TJoinThread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qx {

// Runs the jobs handed to it, one after another, in a QThread without an
// event loop.
class TSerialStream::IoThread : public TJoinThread {
public:
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_one();
        Join();
    }

protected:
    void body() override
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
};

struct TSerialStream::Device {
    QSerialPort* port = nullptr;
    TSerialSettings settings;
    TParmrkDecoder decoder;
    std::vector<uint8_t> pending; // decoded input not yet read
    std::size_t pendingPos = 0;
    unsigned lineErrors = 0;
    bool haveCounters = false;
    serial_icounter_struct counters {};
    bool rtsToggle = false; // raise RTS around writes ourselves

    int fd() const { return int(port->handle()); }

    ~Device() { closePort(); }

    void closePort()
    {
        if (!port)
            return;
        port->close();
        delete port;
        port = nullptr;
    }

    static int remainingMs(Deadline deadline)
    {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? int(std::min<long long>(left, 1 << 30)) : 0;
    }

    // Parity and framing errors arrive marked in the data; a break too.
    bool applyLineErrorMode()
    {
        termios tio {};
        if (tcgetattr(fd(), &tio) != 0)
            return false;
        tio.c_iflag &= ~tcflag_t(IGNPAR | IGNBRK | BRKINT | ISTRIP | IXON | IXOFF);
        tio.c_iflag |= PARMRK;
        if (settings.parity != TParity::None)
            tio.c_iflag |= INPCK;
        else
            tio.c_iflag &= ~tcflag_t(INPCK);
        return tcsetattr(fd(), TCSANOW, &tio) == 0;
    }

    void takeCounterBaseline()
    {
        haveCounters = ioctl(fd(), TIOCGICOUNT, &counters) == 0;
    }

    // Best effort: drivers that do not know these requests refuse them.
    void applyDriverOptions()
    {
        serial_struct ss {};
        if (ioctl(fd(), TIOCGSERIAL, &ss) == 0) {
            ss.flags |= ASYNC_LOW_LATENCY;
            ioctl(fd(), TIOCSSERIAL, &ss);
        }
        rtsToggle = false;
        if (settings.handshake)
            return;
        serial_rs485 rs {};
        rs.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        if (ioctl(fd(), TIOCSRS485, &rs) == 0)
            return; // the driver switches direction itself
        rtsToggle = setRts(false);
    }

    bool setRts(bool on)
    {
        int bits = TIOCM_RTS;
        return ioctl(fd(), on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    }

    TStreamStatus open(const TSerialSettings& s)
    {
        closePort();
        settings = s;
        port = new QSerialPort;
        port->setPortName(toUnicode(s.name));
        if (!port->open(QIODevice::ReadWrite)) {
            closePort();
            return TStreamStatus::OpenFailed;
        }
        termios tio {};
        if (tcgetattr(fd(), &tio) != 0) {
            closePort();
            return TStreamStatus::GetStateFailed;
        }
        static constexpr QSerialPort::Parity parities[] = { QSerialPort::NoParity, QSerialPort::OddParity,
                                                            QSerialPort::EvenParity };
        bool ok = port->setBaudRate(s.baud) && port->setDataBits(QSerialPort::Data8)
            && port->setParity(parities[int(s.parity)]) && port->setStopBits(QSerialPort::OneStop)
            && port->setFlowControl(s.handshake ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
        if (!ok) {
            closePort();
            return TStreamStatus::SetStateFailed;
        }
        if (!applyLineErrorMode()) {
            closePort();
            return TStreamStatus::LineErrorsFailed;
        }
        applyDriverOptions();
        flushInput();
        takeCounterBaseline();
        lineErrors = 0;
        return TStreamStatus::Ok;
    }

    TStreamStatus reset()
    {
        if (!port)
            return TStreamStatus::Ok;
        port->clearError();
        termios tio {};
        if (tcgetattr(fd(), &tio) != 0)
            return TStreamStatus::GetStateFailed;
        if (tcsetattr(fd(), TCSANOW, &tio) != 0)
            return TStreamStatus::SetStateFailed;
        if (!applyLineErrorMode()) {
            closePort();
            return TStreamStatus::LineErrorsFailed;
        }
        flushInput();
        takeCounterBaseline();
        lineErrors = 0;
        return TStreamStatus::Ok;
    }

    bool write(const uint8_t* data, std::size_t n, Deadline deadline)
    {
        if (!port)
            return false;
        if (rtsToggle)
            setRts(true);
        bool ok = port->write(reinterpret_cast<const char*>(data), qint64(n)) == qint64(n);
        while (ok && port->bytesToWrite() > 0) {
            int ms = remainingMs(deadline);
            if (ms == 0 || (!port->waitForBytesWritten(ms) && port->error() != QSerialPort::TimeoutError))
                ok = false;
            if (port->error() == QSerialPort::TimeoutError)
                port->clearError();
        }
        if (!ok)
            port->clear(QSerialPort::Output);
        if (rtsToggle) {
            tcdrain(fd());
            setRts(false);
        }
        return ok;
    }

    long read(uint8_t* data, std::size_t n, Deadline deadline)
    {
        if (!port)
            return -1;
        std::size_t got = 0;
        for (;;) {
            std::size_t take = std::min(n - got, pending.size() - pendingPos);
            std::copy_n(pending.begin() + long(pendingPos), take, data + got);
            got += take;
            pendingPos += take;
            if (pendingPos == pending.size()) {
                pending.clear();
                pendingPos = 0;
            }
            if (got == n)
                return long(got);
            QByteArray raw = port->readAll();
            if (!raw.isEmpty()) {
                decoder.feed(reinterpret_cast<const uint8_t*>(raw.constData()), std::size_t(raw.size()), pending);
                if (decoder.takeMarked())
                    lineErrors |= kLineMarked;
                continue;
            }
            int ms = remainingMs(deadline);
            if (ms == 0)
                return long(got);
            if (!port->waitForReadyRead(ms)) {
                if (port->error() != QSerialPort::TimeoutError && port->error() != QSerialPort::NoError)
                    return -1;
                port->clearError();
            }
        }
    }

    void flushInput()
    {
        if (port)
            port->clear(QSerialPort::Input);
        pending.clear();
        pendingPos = 0;
        decoder.reset();
    }

    unsigned takeLineErrors()
    {
        unsigned e = lineErrors;
        lineErrors = 0;
        serial_icounter_struct now {};
        if (port && haveCounters && ioctl(fd(), TIOCGICOUNT, &now) == 0) {
            if (now.frame != counters.frame)
                e |= kLineFraming;
            if (now.parity != counters.parity)
                e |= kLineParity;
            if (now.overrun != counters.overrun || now.buf_overrun != counters.buf_overrun)
                e |= kLineOverrun;
            if (now.brk != counters.brk)
                e |= kLineBreak;
            counters = now;
        }
        return e;
    }
};

template <class F>
auto TSerialStream::call(F&& f) -> decltype(f())
{
    using R = decltype(f());
    std::packaged_task<R()> task(std::forward<F>(f));
    auto result = task.get_future();
    thread_->post([&task] { task(); });
    return result.get();
}

TSerialStream::TSerialStream() = default;

TSerialStream::~TSerialStream()
{
    close();
}

TStreamStatus TSerialStream::open(const TSerialSettings& settings)
{
    if (!thread_) {
        thread_ = std::make_unique<IoThread>();
        thread_->start();
    }
    TStreamStatus status = call([&] {
        if (!device_)
            device_ = std::make_unique<Device>();
        return device_->open(settings);
    });
    open_ = status == TStreamStatus::Ok;
    if (!open_)
        close();
    return status;
}

void TSerialStream::close()
{
    if (!thread_)
        return;
    call([&] { device_.reset(); });
    thread_->stop();
    thread_.reset();
    open_ = false;
}

TStreamStatus TSerialStream::reset()
{
    if (!open_)
        return TStreamStatus::Ok;
    TStreamStatus status = call([&] { return device_->reset(); });
    if (status == TStreamStatus::LineErrorsFailed)
        close();
    return status;
}

bool TSerialStream::write(const uint8_t* data, std::size_t n, Deadline deadline)
{
    return open_ && call([&] { return device_->write(data, n, deadline); });
}

bool TSerialStream::drain()
{
    return open_ && call([&] { return tcdrain(device_->fd()) == 0; });
}

long TSerialStream::read(uint8_t* data, std::size_t n, Deadline deadline)
{
    return open_ ? call([&] { return device_->read(data, n, deadline); }) : -1;
}

void TSerialStream::flushInput()
{
    if (open_)
        call([&] { device_->flushInput(); });
}

unsigned TSerialStream::takeLineErrors()
{
    return open_ ? call([&] { return device_->takeLineErrors(); }) : 0;
}

} // namespace qx
