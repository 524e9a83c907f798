#include "TLocalFileSystem.h"

#include "Cp1250.h"
#include "Error.h"
#include "TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// "Cannot <what> file "<name>": <reason>", the reason from errno.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error)
{
    std::string name;
    try {
        name = pathText(path);
    } catch (const Error&) {
        for (char c : path.string()) // a name the code page cannot hold: its ASCII part
            name.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    }
    throw Error("Cannot " + what + " file \"" + name + "\": " + std::strerror(error));
}

class LocalWriter : public TFileSystem::Writer {
public:
    LocalWriter(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~LocalWriter() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void Write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail("write", path_, errno);
            }
            bytes.remove_prefix(std::size_t(n));
        }
    }

    void Flush() override
    {
        if (::fsync(fd_) != 0)
            fail("write", path_, errno);
    }

    void Close() override
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            fail("write", path_, errno);
    }

private:
    std::filesystem::path path_;
    int fd_;
};

// Makes a rename in the directory durable; a directory that cannot be
// opened for it is left as it is (the rename itself has succeeded).
void flushDirectory(const std::filesystem::path& file)
{
    std::filesystem::path dir = file.parent_path();
    if (dir.empty())
        dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

TFileSystem& TFileSystem::Local()
{
    static TLocalFileSystem local;
    return local;
}

bool TLocalFileSystem::Exists(const std::filesystem::path& path) const
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string TLocalFileSystem::Read(const std::filesystem::path& path) const
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        fail("open", path, EISDIR);
    return readFile(path);
}

std::unique_ptr<TFileSystem::Writer> TLocalFileSystem::Create(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("create", path, errno);
    return std::make_unique<LocalWriter>(path, fd);
}

void TLocalFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail("rename", from, errno);
    flushDirectory(to);
}

bool TLocalFileSystem::Link(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    switch (errno) {
    case EPERM: // FAT, or a file of another owner under protected_hardlinks
    case EXDEV:
    case EMLINK:
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return false;
    default:
        fail("link", from, errno);
    }
}

void TLocalFileSystem::Remove(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0)
        fail("delete", path, errno);
}

std::optional<int64_t> TLocalFileSystem::ModificationTime(const std::filesystem::path& path) const
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return int64_t(st.st_mtime);
}

} // namespace qx
