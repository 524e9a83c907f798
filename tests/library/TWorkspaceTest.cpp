// The start directory and the user's workspace made from the standard one.

#include "TWorkspace.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using qx::TWorkspace;

namespace {

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string read(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Workspaces : ::testing::Test {
    QTemporaryDir tmp;
    fs::path root = tmp.path().toStdString();
    fs::path standard = root / "share" / "workspace";
    fs::path user = root / "home" / "quorix" / "workspace";
    TWorkspace workspace { standard, user };

    void SetUp() override
    {
        write(standard / "Modules.def", "group G { };");
        write(standard / "demo.qpr", "demo");
        write(standard / "library" / "standard" / "Logic.def", "logic");
        // What using the standard workspace as a start directory leaves behind.
        write(standard / "work.tqp", "work");
        write(standard / "quorix.ini", "[MainSet]");
    }
};

} // namespace

TEST_F(Workspaces, FirstUseCopiesTheStandardWorkspaceOnce)
{
    EXPECT_EQ(workspace.ensureUserDir(), user);
    EXPECT_TRUE(workspace.created());
    EXPECT_EQ(read(user / "demo.qpr"), "demo");
    EXPECT_EQ(read(user / "library" / "standard" / "Logic.def"), "logic");
    EXPECT_FALSE(fs::exists(user / "work.tqp")) << "a fresh workspace has no last project";
    EXPECT_FALSE(fs::exists(user / "quorix.ini"));
    EXPECT_EQ(workspace.demoProject(), user / "demo.qpr");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(user.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1) << "no copy left beside it";

    write(user / "demo.qpr", "edited");
    EXPECT_EQ(workspace.ensureUserDir(), user);
    EXPECT_FALSE(workspace.created());
    EXPECT_EQ(read(user / "demo.qpr"), "edited") << "the user's work is never overwritten";
}

TEST_F(Workspaces, StartDirectoryIsTheCurrentOneOnlyWhenItHoldsALibrary)
{
    const fs::path project = root / "projects";
    write(project / "Modules.def", "");
    write(project / "a.qpr", "");
    const fs::path stray = root / "stray"; // .def files, but no library
    write(stray / "deep-nesting.def", "((((");
    write(stray / "b.qpr", "");

    EXPECT_EQ(workspace.startDir(project), project);
    EXPECT_FALSE(fs::exists(user)) << "not created when not needed";
    EXPECT_EQ(workspace.startDir(stray), user);
    EXPECT_TRUE(workspace.created());

    EXPECT_EQ(workspace.libraryDirFor(project / "a.qpr"), project);
    EXPECT_EQ(workspace.libraryDirFor(stray / "b.qpr"), user);
    EXPECT_EQ(workspace.libraryDirFor(root / "missing" / "c.qpr"), user);
}

TEST_F(Workspaces, WorkFileOfTheSharedStandardWorkspaceGoesToTheUsersOne)
{
    EXPECT_EQ(workspace.workDirFor(standard / "." ), user);
    EXPECT_EQ(workspace.workDirFor(root / "share"), root / "share");
    TWorkspace developer(standard, user, false); // the source tree's workspace
    EXPECT_EQ(developer.workDirFor(standard), standard);
}

TEST_F(Workspaces, FailuresLeaveNothingHalfMade)
{
    TWorkspace noStandard(root / "nowhere", user);
    EXPECT_NE(qx::test::errorOf([&] { noStandard.ensureUserDir(); }).find("Standard workspace not found"), std::string::npos);
    EXPECT_FALSE(fs::exists(user));

    write(user / "notes.txt", "mine"); // a directory of that name without a library
    EXPECT_NE(qx::test::errorOf([&] { workspace.ensureUserDir(); }).find("holds no Modules.def"), std::string::npos);
    EXPECT_EQ(read(user / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(user / "demo.qpr"));
}

TEST(Workspace, InstalledFollowsXdgDataHome)
{
    QTemporaryDir tmp;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", tmp.path().toUtf8().constData(), 1);
    TWorkspace w = TWorkspace::installed();
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(w.userDir(), fs::path(tmp.path().toStdString()) / "quorix" / "workspace");
    // Run from the build tree, the standard workspace is the source tree's.
    EXPECT_EQ(w.standardDir(), fs::weakly_canonical(fs::path(QUORIX_SOURCE_DIR) / "workspace"));
    EXPECT_EQ(w.workDirFor(w.standardDir()), w.standardDir());
}
