#pragma once
// The settings file quorix.ini in the classic sectioned form:
//
//     [Section]
//     Key=Value
//
// Windows-1250 text with CR LF line ends. It is read once into memory and
// written back as a whole; everything not touched (other sections, unknown
// keys, comments, blank lines) is written back as it was read. Section and
// key names compare without regard to ASCII letter case; blanks around names
// and values are not part of them. A key that appears twice counts with its
// first occurrence. New keys go after the last key of their section, new
// sections at the end.

#include "TFileSystem.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qx {

class TSettingsFile {
public:
    static constexpr std::string_view kFileName = "quorix.ini";

    // Replaces the content by the file's; a missing file gives empty
    // settings. Raises an Error when the file exists but cannot be read.
    void Load(TFileSystem& fs, const std::filesystem::path& path);
    // Writes the content to the file (saved as every document is: the file
    // is replaced only once the new content is on the disk). Raises an Error.
    void Save(TFileSystem& fs, const std::filesystem::path& path) const;

    void SetText(std::string_view text);
    std::string Text() const;

    bool HasSection(const std::string& section) const;
    bool HasKey(const std::string& section, const std::string& key) const;
    // The keys of a section in file order.
    std::vector<std::string> Keys(const std::string& section) const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback = {}) const;
    // Decimal, or hexadecimal after "0x" or "$"; the fallback when absent or
    // not a number.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;
    // A number other than 0 is true.
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    // Written as "1" or "0".
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    struct Line {
        std::string text; // as read, or as composed for a written entry
        std::string key;  // empty for comments and blank lines
        std::string value;
    };
    struct Section {
        std::string header; // the "[...]" line as read
        std::string name;
        std::vector<Line> lines;
    };

    const Section* findSection(const std::string& name) const;
    Section* findSection(const std::string& name);
    const Line* findKey(const std::string& section, const std::string& key) const;

    std::vector<Line> leading_; // lines before the first section
    std::vector<Section> sections_;
};

} // namespace qx
