#pragma once
// Documents on disk: a temporary directory, a file system that fails where a
// test wants it to, and the events the project reports (questions answered
// by the test).

#include "ModelFixture.h"

#include <QDateTime>
#include <functional>

#include "Cp1250.h"
#include "DocumentFiles.h"
#include "TLocalFileSystem.h"
#include "TTokens.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>

namespace qx::test {

// The real file system with one fault switched on at a time: the
// failingCall-th call of the faulty operation fails (counted from 1, across
// all files). Without hard links it copies the way a FAT drive makes it.
class FaultyFileSystem : public TLocalFileSystem {
public:
    enum class Fault { None, Create, Write, Flush, Close, Rename, Link, Read, Remove };

    std::unique_ptr<Writer> Create(const std::filesystem::path& path) override
    {
        if (fails(Fault::Create))
            throw Error("Cannot create file: injected");
        return std::make_unique<FaultyWriter>(TLocalFileSystem::Create(path), *this);
    }

    void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (fails(Fault::Rename))
            throw Error("Cannot rename file: injected");
        TLocalFileSystem::Rename(from, to);
    }

    bool Link(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (!hardLinks)
            return false;
        if (fails(Fault::Link))
            throw Error("Cannot link file: injected");
        return TLocalFileSystem::Link(from, to);
    }

    std::string Read(const std::filesystem::path& path) const override
    {
        if (fails(Fault::Read))
            throw Error("Cannot open file: injected");
        return TLocalFileSystem::Read(path);
    }

    void Remove(const std::filesystem::path& path) override
    {
        if (fails(Fault::Remove))
            throw Error("Cannot delete file: injected");
        TLocalFileSystem::Remove(path);
    }

    std::optional<int64_t> ModificationTime(const std::filesystem::path& path) const override
    {
        if (fixedTime && Exists(path))
            return fixedTime;
        return TLocalFileSystem::ModificationTime(path);
    }

    // Switches one fault on (or Fault::None off) and restarts the count.
    void Inject(Fault which, int call = 1)
    {
        fault = which;
        failingCall = call;
        calls = 0;
    }

    Fault fault = Fault::None;
    int failingCall = 1;
    mutable int calls = 0;
    bool hardLinks = true;
    std::optional<int64_t> fixedTime;

private:
    bool fails(Fault operation) const { return fault == operation && ++calls == failingCall; }

    class FaultyWriter : public Writer {
    public:
        FaultyWriter(std::unique_ptr<Writer> inner, FaultyFileSystem& fs) : inner_(std::move(inner)), fs_(fs) {}
        void Write(std::string_view bytes) override
        {
            if (fs_.fails(Fault::Write)) { // a full disk: half of it gets there
                inner_->Write(bytes.substr(0, bytes.size() / 2));
                throw Error("Cannot write file: injected");
            }
            inner_->Write(bytes);
        }
        void Flush() override
        {
            if (fs_.fails(Fault::Flush))
                throw Error("Cannot write file: injected flush");
            inner_->Flush();
        }
        void Close() override
        {
            inner_->Close();
            if (fs_.fails(Fault::Close))
                throw Error("Cannot write file: injected close");
        }

    private:
        std::unique_ptr<Writer> inner_;
        FaultyFileSystem& fs_;
    };
};

struct DocumentEvents : RecordedEvents {
    void Status(const std::string& text) override { statuses.push_back(text); }
    void CaptionChanged(const std::string& text) override { caption = text; }
    bool Question(const std::string& text, const std::string& caption) override
    {
        questions.push_back(caption + ": " + text);
        return answer;
    }
    std::vector<std::string> statuses;
    std::vector<std::string> questions;
    std::string caption;
    bool answer = false;
};

inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A project of its own with the test library, events and file system, for
// reading back what another project wrote.
class DocumentTest : public ModelTest {
protected:
    DocumentTest()
    {
        project.SetEvents(&docEvents);
        project.SetFileSystem(&fs);
        project.startDir = dir();
    }

    std::filesystem::path dir() const { return std::filesystem::path(temp.path().toStdString()); }
    std::string text(const std::filesystem::path& path) const { return pathText(path); }

    QTemporaryDir temp;
    FaultyFileSystem fs;
    DocumentEvents docEvents;
};

// The lines a sheet writes.
inline std::vector<std::string> written(TSchema& sheet, const std::string& prefix = "")
{
    std::vector<std::string> lines;
    sheet.Write(lines, prefix);
    return lines;
}

// Reads a scheme text into the sheet; the message of the error, or "".
inline std::string readScheme(TSchema& sheet, const std::string& text)
{
    TTokens tokens(text);
    try {
        sheet.Read(tokens);
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

} // namespace qx::test
