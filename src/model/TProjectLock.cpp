#include "TProjectLock.h"

#include "Cp1250.h"

#include <QString>

namespace qx {

namespace {

constexpr std::string_view kOtherStart = "Projekt "_w;
constexpr std::string_view kOtherMiddle = " právě upravuje jiný program (počítač "_w;
constexpr std::string_view kOtherProcess = ", proces "_w;
constexpr std::string_view kOtherEnd = "). Otevřít jen pro čtení?"_w;
constexpr std::string_view kUnknownHost = "neznámý"_w;
constexpr std::string_view kCannotLock = "Zámek projektu nelze vytvořit: "_w;

QString nativeName(const std::string& text) { return QString::fromStdString(pathText(textPath(text))); }

} // namespace

TProjectLock::~TProjectLock() { Release(); }

TProjectLock::Result TProjectLock::Acquire(const std::string& fileName)
{
    Release();
    fileName_ = fileName;
    other_ = {};
    error_.clear();
    lock_ = std::make_unique<QLockFile>(nativeName(LockFileName(fileName)));
    // Only a dead holder makes a lock stale, never its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return Result::Held;
    if (lock_->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, program;
        if (lock_->getLockInfo(&pid, &host, &program))
            other_ = { fromUtf8(host.toStdString()), int64_t(pid), fromUtf8(program.toStdString()) };
        lock_.reset();
        return Result::HeldByOther;
    }
    error_ = std::string(kCannotLock) + LockFileName(fileName);
    lock_.reset();
    return Result::Failed;
}

void TProjectLock::Release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

std::string TProjectLock::OtherEditorText() const
{
    return std::string(kOtherStart) + fileName_ + std::string(kOtherMiddle)
        + (other_.host.empty() ? std::string(kUnknownHost) : other_.host) + std::string(kOtherProcess)
        + std::to_string(other_.process) + std::string(kOtherEnd);
}

} // namespace qx
