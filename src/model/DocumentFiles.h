#pragma once
// What the sheet and project files share: the file-name rules, the saving of
// a file with its one-generation backup, located reader errors, the texts
// the formats can hold, and the file time.
//
// File names are Windows-1250 texts; "/" counts as a separator like "\".
// They become native paths (textPath) only where the file system is asked.

#include "TFileSystem.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class TTokens;

// The name with ".EXT" appended when it has no "." or its last "." is
// followed by more than three characters ("tank" -> "tank.sch",
// "tank.abcd" -> "tank.abcd.sch", "tank.sch" unchanged).
std::string withDefaultExtension(const std::string& fileName, std::string_view ext);

// The name up to and including its last "." followed by the extension
// ("line.qpr" -> "line.zqp").
std::string backupFileName(const std::string& fileName, std::string_view ext);

// The part after the last "\", "/" or ":".
std::string shortFileName(const std::string& fileName);

// Everything from the last "." on removed ("Sheet.old" -> "Sheet").
std::string withoutExtension(const std::string& name);

// Why a name, alias, label or value cannot be stored in the text formats
// (a double quote or a line break in it), or "" when it can.
std::string storableTextError(const std::string& text);
// Raises storableTextError as an Error when it is not empty.
void checkStorableText(const std::string& text);

// Quote-if-needed as the writers use it. A single blank, tab or "/" is
// quoted as well, because the readers would not get it back as one token.
std::string writtenText(const std::string& text);

// "Error line " N ": " QM line text QM " " message, N the 1-based number of
// the line being read (the last line when reading has passed the end).
std::string locatedError(const TTokens& tokens, const std::string& message);

// An integer as the formats write it: an optional "-" token and a token of
// digits. Raises "'TOKEN' is not a valid integer value".
int32_t readInteger(TTokens& tokens);

// The file time text: day.month.year hours:minutes:seconds in local time,
// "d.M.yyyy H:mm:ss" (the Czech short date and long time), or "" when the
// file does not exist.
std::string fileTimeText(TFileSystem& fs, const std::string& fileName);

// The lines of a text file, for a tokenizer.
std::vector<std::string> readTextFile(TFileSystem& fs, const std::string& fileName);

// Saves a file without ever leaving a truncated one: the content goes to a
// temporary file in the same directory, which is flushed to the disk and
// then renamed over the file, so the file's name always holds a complete
// file. When a backup name is given, an existing file's previous content
// becomes the backup: it gets a second name (a hard link, or a copy where
// the file system has none), which replaces the backup once the new file is
// in place. On any failure the temporary files are removed and both the
// file and its backup keep their previous content. Raises an Error.
void saveFile(TFileSystem& fs, const std::filesystem::path& path, const std::optional<std::filesystem::path>& backup,
              const std::string& bytes);

// The name of the temporary file saveFile writes first.
std::filesystem::path temporaryFileName(const std::filesystem::path& path);

} // namespace qx
