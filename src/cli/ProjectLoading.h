#pragma once
// What the project commands share: the library loaded from --dir (default:
// the project file's own directory when it holds a library, else the user's
// workspace, see TWorkspace) and a project opened from a file named on the
// command line. Messages the model shows while reading go to standard error
// as warnings.

#include "CliArgs.h"

#include "TLibrary.h"
#include "TModelEvents.h"
#include "TProjekt.h"

#include <memory>
#include <string>

namespace qx {
class TSchema;
}

namespace qx::cli {

class ConsoleEvents : public TModelEvents {
public:
    void Message(const std::string& text) override;
};

struct LoadedProject {
    TLibrary library;
    ConsoleEvents events;
    std::unique_ptr<TProjekt> project;
};

// Parses "PROJECT [--dir LIBDIR]" for the command, loads the library and opens
// the project. Raises UsageError, or Error with the library's or the
// project's error text.
std::unique_ptr<LoadedProject> loadProject(const std::string& command, const std::vector<std::string>& args);
// The same for a command with options of its own: args parsed with "dir"
// among its value options. The project's start directory (where the work
// file goes) is LIBDIR, or the user's workspace for the installed standard
// workspace. A project file that cannot be read raises its error before the
// library is read. A measurer given is installed before the project is read
// (link and comment sizes are fixed as they are created).
std::unique_ptr<LoadedProject> loadProject(const std::string& command, const CliArgs& args,
                                           const TTextMeasurer* measurer = nullptr);

// The sheet of a 1-based --sheet option (default: the first). Raises
// UsageError for a number out of range, Error for a project without sheets.
const TSchema& sheetOption(const CliArgs& args, const TProjekt& project);

} // namespace qx::cli
