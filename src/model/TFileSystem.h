#pragma once
// The file system as the documents use it: existence, whole-file reads,
// files written in steps (write, flush to the disk, close), rename, second
// names (hard links), delete and modification time. The program uses Local(); tests put a file system
// in its place that fails where they want it to.
//
// Every failure raises an Error whose message names the file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

class TFileSystem {
public:
    // A file being written. Close without Flush may leave data unwritten;
    // destroying an open writer closes it silently.
    class Writer {
    public:
        virtual ~Writer() = default;
        virtual void Write(std::string_view bytes) = 0;
        // Pushes everything written so far to the disk.
        virtual void Flush() = 0;
        virtual void Close() = 0;
    };

    virtual ~TFileSystem() = default;

    virtual bool Exists(const std::filesystem::path& path) const = 0;
    // The whole file as bytes.
    virtual std::string Read(const std::filesystem::path& path) const = 0;
    // Creates the file, or truncates an existing one.
    virtual std::unique_ptr<Writer> Create(const std::filesystem::path& path) = 0;
    // Moves a file; an existing file of the new name is replaced in the same step.
    virtual void Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Gives the file `from` the second name `to`, which must not exist yet.
    // Returns false, changing nothing, where the file system cannot do it
    // (no hard links there, or not for this file): the caller copies instead.
    // A file system without hard links keeps this default.
    virtual bool Link(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        (void)from;
        (void)to;
        return false;
    }
    virtual void Remove(const std::filesystem::path& path) = 0;
    // Seconds since 1970-01-01 UTC of the last modification; none when the
    // file does not exist.
    virtual std::optional<int64_t> ModificationTime(const std::filesystem::path& path) const = 0;

    // The real file system.
    static TFileSystem& Local();
};

} // namespace qx
