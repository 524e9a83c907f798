#pragma once
// Where the program finds its start directory: the directory that holds the
// module library, the settings file "quorix.ini" and the work file.
//
// A directory holds a library when it has a "Modules.def". The standard
// workspace (library and demo project) is installed with the program; every
// user has a workspace of their own, created on first use as a copy of the
// standard one, so that a program started from the desktop menu or from an
// unrelated directory always finds a library and never scans a foreign tree.
//
// Qt Core only: quorix-cli and the window both call it.

#include <filesystem>

namespace qx {

class TWorkspace {
public:
    // standardShared: the standard workspace is shared system data that
    // receives no work file (true for an installed program).
    TWorkspace(std::filesystem::path standardDir, std::filesystem::path userDir, bool standardShared = true);

    // The workspace of this installation: the standard one next to the
    // executable (PREFIX/share/quorix/workspace), else the source tree's
    // workspace the program was built from; the user's one is
    // $XDG_DATA_HOME/quorix/workspace (~/.local/share/quorix/workspace).
    static TWorkspace installed();

    static bool holdsLibrary(const std::filesystem::path& dir);

    const std::filesystem::path& standardDir() const { return standard_; }
    const std::filesystem::path& userDir() const { return user_; }
    std::filesystem::path demoProject() const { return user_ / "demo.qpr"; }

    // The user's workspace; when it does not exist yet it is created as a copy
    // of the standard workspace (copied beside it and renamed into place, so
    // that a failed copy never leaves half a library). Raises Error when
    // there is no standard workspace or the copy fails.
    std::filesystem::path ensureUserDir();
    // Whether the last ensureUserDir() created the workspace (the window then
    // opens the demo project).
    bool created() const { return created_; }

    // The start directory of the window: the current directory when it holds
    // a library, else the user's workspace.
    std::filesystem::path startDir(const std::filesystem::path& current);
    // The library of a project named on the command line: the project file's
    // own directory when it holds a library, else the user's workspace.
    std::filesystem::path libraryDirFor(const std::filesystem::path& projectFile);
    // Where the work file of a library directory goes: the user's workspace
    // for a shared standard workspace, else the library directory itself.
    std::filesystem::path workDirFor(const std::filesystem::path& libraryDir);

private:
    std::filesystem::path standard_;
    std::filesystem::path user_;
    bool standardShared_;
    bool created_ = false;
};

} // namespace qx
