#pragma once
// The real file system, with POSIX calls: a flush is fsync, and a rename
// also flushes the directory so that the new name survives a crash. A hard
// link the file system refuses as such (FAT, some network shares, a file of
// another owner under protected_hardlinks) reports that it cannot link.

#include "TFileSystem.h"

namespace qx {

class TLocalFileSystem : public TFileSystem {
public:
    bool Exists(const std::filesystem::path& path) const override;
    std::string Read(const std::filesystem::path& path) const override;
    std::unique_ptr<Writer> Create(const std::filesystem::path& path) override;
    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool Link(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void Remove(const std::filesystem::path& path) override;
    std::optional<int64_t> ModificationTime(const std::filesystem::path& path) const override;
};

} // namespace qx
