#include "TController.h"

#include "Cp1250.h"
#include "Error.h"
#include "TCompilation.h"
#include "TComPort.h"
#include "TProjekt.h"
#include "UpgradeFile.h"

#include <QMetaObject>

#include <algorithm>

namespace qx {

TController::TController(TProjekt& project, QObject* parent)
    : QObject(parent), project_(project)
{
    OpenPort(choice_);
}

TController::~TController()
{
    session_.reset();
    if (call_.joinable())
        call_.join();
    if (port_)
        port_->Close();
}

void TController::makeSession()
{
    TPlcSettings settings;
    if (session_) {
        settings = session_->state.Settings();
        session_.reset();
    }
    session_ = std::make_unique<TLinkSession>(project_, images_, *port_);
    session_->SetEvents(this);
    settings.answerAddress = uint8_t(choice_.pbda);
    settings.config.PBaddr = uint8_t(choice_.pbda);
    settings.SA = uint8_t(choice_.pbsa);
    session_->state.SetSettings(settings);
    session_->compile = [this] {
        if (project_.compiled)
            return std::string();
        TCompilation compilation(project_, images_);
        compilation.setProgressCounter(&session_->state.compileStep);
        std::string result = compilation.Compile();
        if (result.empty())
            session_->state.SetHardware(compilation.targets());
        return result;
    };
}

std::string TController::OpenPort(const TPortChoice& choice)
{
    if (busy_ && call_.joinable())
        call_.join();
    if (session_)
        session_->Stop();
    choice_ = choice;
    if (port_)
        port_->Close();
    session_.reset();
    port_ = choice.simulator() ? std::make_unique<TComPort>(simulator_.MakeStream()) : std::make_unique<TComPort>();
    makeSession();
    try {
        port_->Open(choice.simulator() ? std::string("Simulator") : fromUtf8(choice.device),
                    kSpeeds[std::clamp(choice.speed, 0, 4)], false, choice.timeoutMs,
                    std::clamp(choice.parity, 0, 2));
    } catch (const Error& e) {
        return "COM init:" + e.message();
    }
    return {};
}

void TController::UseStream(std::unique_ptr<TByteStream> stream, const TPortChoice& choice)
{
    session_->Stop();
    choice_ = choice;
    session_.reset();
    port_ = std::make_unique<TComPort>(std::move(stream));
    makeSession();
    port_->Open("test", kSpeeds[4], false, choice.timeoutMs, 0);
}

void TController::Start() { session_->Start(); }

std::string TController::Stop() { return session_->Stop(); }

std::vector<std::string> TController::Info(bool& error)
{
    TCompilation compilation(project_, images_);
    std::string result = compilation.Compile();
    error = !result.empty();
    if (error)
        return { result };
    session_->state.SetHardware(compilation.targets());
    return compilation.UsageReport();
}

std::string TController::LoadUpgrade(const std::string& path)
{
    try {
        loadUpgradeFile(images_, textPath(path));
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

bool TController::runAsync(std::function<std::function<void()>()> work)
{
    if (busy_)
        return false;
    if (call_.joinable())
        call_.join();
    busy_ = true;
    call_ = std::thread([this, work = std::move(work)] {
        std::function<void()> report = work();
        QMetaObject::invokeMethod(
            this,
            [this, report = std::move(report)] {
                if (call_.joinable())
                    call_.join();
                busy_ = false;
                report();
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool TController::ReadSettings(std::function<void(bool, const TControllerSettings&)> done)
{
    TPlcSettings settings = session_->state.Settings();
    TComPort* port = port_.get();
    return runAsync([this, settings, port, done = std::move(done)]() mutable -> std::function<void()> {
        TPlc plc(*port, settings);
        TControllerSettings read;
        bool ok = true;
        try {
            read = plc.readSettings();
        } catch (const Error&) {
            ok = false;
        }
        return [this, ok, read, settings, done] {
            if (ok)
                session_->state.SetSettings(settings);
            done(ok, read);
        };
    });
}

bool TController::WriteConfig(const TPlcConfig& config, std::function<void(bool)> done)
{
    TPlcSettings settings = session_->state.Settings();
    TComPort* port = port_.get();
    return runAsync([this, settings, port, config, done = std::move(done)]() mutable -> std::function<void()> {
        TPlc plc(*port, settings);
        bool ok = false;
        try {
            ok = plc.writeConfig(config);
        } catch (const Error&) {
            ok = false;
        }
        return [this, ok, settings, done] {
            if (ok)
                session_->state.SetSettings(settings);
            done(ok);
        };
    });
}

bool TController::WriteValue(const TRamWrite& write, std::function<void(const std::string&)> done)
{
    if (busy_)
        return false;
    busy_ = true;
    writeDone_ = std::move(done);
    try {
        session_->RamWriter().Write(write); // posted: returns before anything is sent
    } catch (const Error& e) {
        // Range and alignment faults come at once.
        busy_ = false;
        auto report = std::move(writeDone_);
        report(e.message());
    }
    return true;
}

void TController::ValueWritten(const TRamWrite&, const std::string& error)
{
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            busy_ = false;
            if (auto report = std::move(writeDone_))
                report(error);
        },
        Qt::QueuedConnection);
}

} // namespace qx
