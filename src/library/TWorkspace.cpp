#include "TWorkspace.h"

#include "Cp1250.h"
#include "Error.h"

#include <QStandardPaths>
#include <QString>

#include <system_error>

namespace fs = std::filesystem;

namespace qx {

namespace {

// What a start directory gains by being used; a copy of the standard
// workspace starts without them.
constexpr const char* kPersonalFiles[] = { "work.tqp", "quorix.ini" };

fs::path firstExisting(std::initializer_list<fs::path> candidates)
{
    for (const fs::path& dir : candidates) {
        std::error_code ec;
        if (!dir.empty() && TWorkspace::holdsLibrary(dir))
            return fs::weakly_canonical(dir, ec);
    }
    return {};
}

} // namespace

TWorkspace::TWorkspace(fs::path standardDir, fs::path userDir, bool standardShared)
    : standard_(std::move(standardDir)), user_(std::move(userDir)), standardShared_(standardShared)
{
}

TWorkspace TWorkspace::installed()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // An installed program finds the workspace installed with it; a program
    // run from its build tree finds the source tree's, which its developer
    // may write to.
    fs::path standard = firstExisting({ ec ? fs::path() : exe.parent_path() / QUORIX_BIN_TO_WORKSPACE });
    bool shared = true;
    if (standard.empty()) {
        standard = firstExisting({ fs::path(QUORIX_SOURCE_WORKSPACE) });
        shared = standard.empty();
    }
    if (standard.empty())
        standard = firstExisting({ fs::path(QUORIX_INSTALL_WORKSPACE) });
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    fs::path user = data.isEmpty() ? fs::path() : fs::path(data.toStdString()) / "quorix" / "workspace";
    return TWorkspace(std::move(standard), std::move(user), shared);
}

bool TWorkspace::holdsLibrary(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_regular_file(dir / "Modules.def", ec);
}

fs::path TWorkspace::ensureUserDir()
{
    created_ = false;
    if (user_.empty())
        throw Error("No home directory for the workspace");
    if (holdsLibrary(user_))
        return user_;
    if (standard_.empty() || !holdsLibrary(standard_))
        throw Error("Standard workspace not found, cannot create " + pathText(user_));
    std::error_code ec;
    if (fs::exists(user_, ec))
        throw Error("Workspace " + pathText(user_) + " holds no Modules.def");

    const fs::path parent = user_.parent_path();
    fs::create_directories(parent, ec);
    if (ec)
        throw Error("Can't create " + pathText(parent) + ": " + ec.message());
    // Copied beside its final place and renamed into it: another start at the
    // same moment either finds the whole workspace or none.
    fs::path copy;
    for (int i = 0;; ++i) {
        copy = parent / (".workspace-" + std::to_string(i));
        if (fs::create_directory(copy, ec))
            break;
        if (ec || i > 1000)
            throw Error("Can't create " + pathText(copy) + ": " + ec.message());
    }
    fs::copy(standard_, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        for (const char* name : kPersonalFiles)
            fs::remove(copy / name, ec);
    }
    if (!ec)
        fs::rename(copy, user_, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(copy, ignored);
        if (holdsLibrary(user_)) // made by a start that came first
            return user_;
        throw Error("Can't create workspace " + pathText(user_) + ": " + ec.message());
    }
    created_ = true;
    return user_;
}

fs::path TWorkspace::startDir(const fs::path& current)
{
    return holdsLibrary(current) ? current : ensureUserDir();
}

fs::path TWorkspace::libraryDirFor(const fs::path& projectFile)
{
    std::error_code ec;
    fs::path dir = fs::absolute(projectFile, ec).parent_path();
    return holdsLibrary(dir) ? dir : ensureUserDir();
}

fs::path TWorkspace::workDirFor(const fs::path& libraryDir)
{
    std::error_code ec;
    if (standardShared_ && !standard_.empty() && fs::equivalent(libraryDir, standard_, ec))
        return ensureUserDir();
    return libraryDir;
}

} // namespace qx
