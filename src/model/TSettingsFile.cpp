#include "TSettingsFile.h"

#include "DocumentFiles.h"
#include "TextFile.h"

#include <algorithm>
#include <utility>

namespace qx {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text)
{
    std::size_t from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return std::string(text.substr(from, to - from));
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

void TSettingsFile::Load(TFileSystem& fs, const std::filesystem::path& path)
{
    if (!fs.Exists(path)) {
        SetText({});
        return;
    }
    SetText(fs.Read(path));
}

void TSettingsFile::Save(TFileSystem& fs, const std::filesystem::path& path) const
{
    saveFile(fs, path, std::nullopt, Text());
}

void TSettingsFile::SetText(std::string_view text)
{
    leading_.clear();
    sections_.clear();
    for (const std::string& raw : splitLines(text)) {
        const std::string line = trimmed(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back({ raw, trimmed(std::string_view(line).substr(1, line.size() - 2)), {} });
            continue;
        }
        Line entry { raw, {}, {} };
        const auto equals = line.find('=');
        if (!line.empty() && line.front() != ';' && equals != std::string::npos && equals > 0) {
            entry.key = trimmed(std::string_view(line).substr(0, equals));
            entry.value = trimmed(std::string_view(line).substr(equals + 1));
        }
        (sections_.empty() ? leading_ : sections_.back().lines).push_back(std::move(entry));
    }
}

std::string TSettingsFile::Text() const
{
    std::vector<std::string> lines;
    for (const Line& line : leading_)
        lines.push_back(line.text);
    for (const Section& section : sections_) {
        lines.push_back(section.header);
        for (const Line& line : section.lines)
            lines.push_back(line.text);
    }
    return joinLines(lines);
}

const TSettingsFile::Section* TSettingsFile::findSection(const std::string& name) const
{
    for (const Section& section : sections_)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

TSettingsFile::Section* TSettingsFile::findSection(const std::string& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const TSettingsFile::Line* TSettingsFile::findKey(const std::string& section, const std::string& key) const
{
    const Section* found = findSection(section);
    if (!found || key.empty())
        return nullptr;
    for (const Line& line : found->lines)
        if (sameName(line.key, key))
            return &line;
    return nullptr;
}

bool TSettingsFile::HasSection(const std::string& section) const { return findSection(section) != nullptr; }

bool TSettingsFile::HasKey(const std::string& section, const std::string& key) const
{
    return findKey(section, key) != nullptr;
}

std::vector<std::string> TSettingsFile::Keys(const std::string& section) const
{
    std::vector<std::string> keys;
    if (const Section* found = findSection(section))
        for (const Line& line : found->lines)
            if (!line.key.empty())
                keys.push_back(line.key);
    return keys;
}

std::string TSettingsFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const Line* line = findKey(section, key);
    return line ? line->value : fallback;
}

int32_t TSettingsFile::ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const
{
    const Line* line = findKey(section, key);
    if (!line)
        return fallback;
    std::string_view text = line->value;
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty())
        return fallback;
    int64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && lower(c) >= 'a' && lower(c) <= 'f' ? lower(c) - 'a' + 10 : -1;
        if (digit < 0)
            return fallback;
        value = value * base + digit;
        if (value > int64_t(UINT32_MAX))
            return fallback;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || (base == 10 && value > INT32_MAX))
        return fallback;
    return int32_t(uint32_t(value));
}

bool TSettingsFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TSettingsFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Section* found = findSection(section);
    if (!found) {
        found = &sections_.emplace_back(Section { "[" + section + "]", section, {} });
    }
    for (Line& line : found->lines)
        if (sameName(line.key, key)) {
            line.value = value;
            line.text = line.key + "=" + value;
            return;
        }
    // After the last key, so that blank lines and comments closing the
    // section stay where they are.
    auto at = found->lines.end();
    for (auto it = found->lines.begin(); it != found->lines.end(); ++it)
        if (!it->key.empty())
            at = it + 1;
    if (at == found->lines.end() && std::none_of(found->lines.begin(), found->lines.end(), [](const Line& l) { return !l.key.empty(); }))
        at = found->lines.begin();
    found->lines.insert(at, Line { key + "=" + value, key, value });
}

void TSettingsFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TSettingsFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TSettingsFile::DeleteKey(const std::string& section, const std::string& key)
{
    Section* found = findSection(section);
    if (!found)
        return;
    auto& lines = found->lines;
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const Line& l) { return sameName(l.key, key); }), lines.end());
}

} // namespace qx
