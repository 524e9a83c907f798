// The recovery copy of unsaved work, the lock against a second editor and
// the read-only project.

#include "DocumentFixture.h"

#include "TKoment.h"
#include "TProjectLock.h"
#include "TRecovery.h"
#include "TSettingsFile.h"

#include <csignal>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qx;
using namespace qx::test;
using namespace std::chrono_literals;

namespace {

using Clock = TRecovery::Clock;
const Clock::time_point t0 = Clock::time_point {} + 10h;

class Recovery : public DocumentTest {
protected:
    std::string projectText()
    {
        std::vector<std::string> lines;
        project.Write(lines);
        return joinLines(lines);
    }

    // A saved project "line.qpr" with one comment, saved twice so that a
    // backup exists.
    std::string savedProject()
    {
        const std::string file = text(dir() / "line.qpr");
        sheet->AddComment(8, 8, "first");
        EXPECT_EQ(project.Save(file), "");
        EXPECT_EQ(project.Save(file), "");
        return file;
    }

    // Runs `child` in a forked process that reports on a pipe when it is
    // ready and then waits to be killed; returns its process id.
    pid_t forkReady(const std::function<void()>& child)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            child();
            const char ready = 'r';
            (void)!::write(fds[1], &ready, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char ready = 0;
        EXPECT_EQ(::read(fds[0], &ready, 1), 1);
        ::close(fds[0]);
        return pid;
    }

    static void kill(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
};

} // namespace

TEST_F(Recovery, WrittenEveryIntervalWhileUnsavedNeverOverTheFileOrItsBackup)
{
    const std::string file = savedProject();
    const std::string saved = fileBytes(dir() / "line.qpr");
    const std::string backup = fileBytes(dir() / "line.zqp");
    TRecovery recovery(project);
    const std::filesystem::path copy = dir() / "line.qpr.autosave";
    EXPECT_EQ(recovery.Path(), copy);

    EXPECT_FALSE(recovery.Tick(t0)) << "nothing unsaved";
    EXPECT_FALSE(recovery.Tick(t0 + 10min));
    sheet->AddComment(16, 16, "second");
    EXPECT_FALSE(recovery.Tick(t0 + 11min)); // the changes begin
    EXPECT_FALSE(recovery.Tick(t0 + 11min + 119s));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(recovery.Tick(t0 + 13min));
    EXPECT_EQ(fileBytes(copy), projectText());
    EXPECT_FALSE(std::filesystem::exists(temporaryFileName(copy)));
    EXPECT_EQ(fileBytes(dir() / "line.qpr"), saved);
    EXPECT_EQ(fileBytes(dir() / "line.zqp"), backup);
    EXPECT_FALSE(recovery.Tick(t0 + 14min));
    sheet->AddComment(24, 24, "third");
    EXPECT_TRUE(recovery.Tick(t0 + 15min));
    EXPECT_EQ(fileBytes(copy), projectText());

    // A failing disk: the error is kept, the earlier copy stays whole.
    const std::string before = fileBytes(copy);
    fs.fault = FaultyFileSystem::Fault::Write;
    EXPECT_FALSE(recovery.Tick(t0 + 17min));
    EXPECT_NE(recovery.lastError, "");
    EXPECT_EQ(fileBytes(copy), before);
    fs.fault = FaultyFileSystem::Fault::None;

    // The interval from the settings: at least 10 s, 0 for no copies.
    TSettingsFile settings;
    const struct {
        const char* text;
        std::chrono::seconds interval;
    } settingCases[] = { { "", 120s }, { "[Recovery]\r\nInterval=30\r\n", 30s }, { "[Recovery]\r\nInterval=1\r\n", 10s },
                         { "[Recovery]\r\nInterval=0\r\n", 0s } };
    for (const auto& s : settingCases) {
        settings.SetText(s.text);
        recovery.ReadSettings(settings);
        EXPECT_EQ(recovery.interval, s.interval) << s.text;
    }
    EXPECT_FALSE(recovery.Tick(t0 + 1h)) << "switched off";
    recovery.interval = 30s;
    EXPECT_FALSE(recovery.Tick(t0 + 1h + 10s));
    EXPECT_TRUE(recovery.Tick(t0 + 1h + 40s));

    ASSERT_EQ(project.Save(file), "");
    recovery.Discard();
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(Recovery, ClosingWithoutSavingAndSavingUnderANewNameRemoveTheCopy)
{
    // An unnamed project keeps its copy in the start directory.
    TRecovery recovery(project);
    sheet->AddComment(8, 8, "new");
    ASSERT_EQ(recovery.WriteNow(), "");
    const std::filesystem::path unnamed = dir() / "unnamed.qpr.autosave";
    EXPECT_TRUE(std::filesystem::exists(unnamed));
    EXPECT_TRUE(TRecovery::Pending(fs, "", dir()));

    ASSERT_EQ(project.Save(text(dir() / "named.qpr")), "");
    recovery.Discard();
    EXPECT_FALSE(std::filesystem::exists(unnamed));
    EXPECT_FALSE(std::filesystem::exists(dir() / "named.qpr.autosave"));

    sheet->AddComment(16, 16, "more");
    ASSERT_EQ(recovery.WriteNow(), "");
    EXPECT_TRUE(std::filesystem::exists(dir() / "named.qpr.autosave"));
    recovery.Discard(); // closed without saving
    project.Close();
    EXPECT_FALSE(std::filesystem::exists(dir() / "named.qpr.autosave"));
}

// A killed editor loses at most the last interval: the copy written before
// the kill comes back as a modified project bound to the original file.
TEST_F(Recovery, AKilledEditorsWorkIsOfferedBackAtOpen)
{
    const std::string file = savedProject();
    const std::string saved = fileBytes(dir() / "line.qpr");
    std::string recovered;
    const pid_t editor = forkReady([&] {
        TRecovery recovery(project);
        sheet->AddComment(16, 16, "kept");
        recovery.Tick(t0);
        if (!recovery.Tick(t0 + 2min))
            ::_exit(3);
        sheet->AddComment(24, 24, "lost");
        recovery.Tick(t0 + 3min);
    });
    kill(editor);

    // The parent's project never had the comments: the copy has them.
    project.Close();
    ASSERT_TRUE(TRecovery::Pending(fs, file, dir()));
    TRecovery recovery(project);

    docEvents.answer = false;
    ASSERT_EQ(recovery.Open(file), "");
    ASSERT_EQ(docEvents.questions.size(), 1u);
    EXPECT_EQ(docEvents.questions[0], std::string("Quorix: Byla nalezena automaticky uložená verze projektu "_w) + file
                                          + ". Obnovit?");
    EXPECT_EQ(project.sheets[0]->comments.size(), 1u) << "declined: the file is opened";
    EXPECT_FALSE(project.Unsaved());

    docEvents.answer = true;
    ASSERT_EQ(recovery.Open(file), "");
    ASSERT_EQ(project.sheets.size(), 1u);
    std::vector<std::string> texts;
    for (const auto& comment : project.sheets[0]->comments)
        texts.push_back(comment->Name());
    EXPECT_EQ(texts, (std::vector<std::string> { "first", "kept" }));
    EXPECT_EQ(project.fileName, file);
    EXPECT_TRUE(project.Unsaved());
    EXPECT_EQ(fileBytes(dir() / "line.qpr"), saved) << "restoring does not write the file";
    ASSERT_EQ(project.Save(file), "");
    recovery.Discard();
    EXPECT_FALSE(TRecovery::Pending(fs, file, dir()));
    EXPECT_FALSE(std::filesystem::exists(dir() / "line.qpr.autosave"));
}

TEST_F(Recovery, ACopyOlderThanTheFileIsNotOffered)
{
    const std::string file = savedProject();
    writeBytes(dir() / "line.qpr.autosave", "stale");
    const auto copy = textPath(file + ".autosave");
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(textPath(file)) - 1h);
    EXPECT_FALSE(TRecovery::Pending(fs, file, dir()));
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(textPath(file)) + 1h);
    EXPECT_TRUE(TRecovery::Pending(fs, file, dir()));
    std::filesystem::remove(textPath(file));
    EXPECT_TRUE(TRecovery::Pending(fs, file, dir())) << "the file has gone";
}

TEST_F(Recovery, AReadOnlyProjectIsSavedOnlyUnderAnotherName)
{
    const std::string file = savedProject();
    const std::string saved = fileBytes(dir() / "line.qpr");
    // The other editor's copy is not offered.
    writeBytes(dir() / "line.qpr.autosave", "theirs");
    TRecovery recovery(project);
    docEvents.answer = true;
    ASSERT_EQ(recovery.Open(file, true), "");
    EXPECT_TRUE(docEvents.questions.empty());
    EXPECT_TRUE(project.readOnly);
    sheet = project.sheets[0].get();
    sheet->AddComment(16, 16, "second");
    EXPECT_FALSE(recovery.Tick(t0));
    EXPECT_FALSE(recovery.Tick(t0 + 1h));
    EXPECT_EQ(fileBytes(dir() / "line.qpr.autosave"), "theirs");

    EXPECT_EQ(project.Save(file), std::string(TProjekt::kReadOnlyText));
    EXPECT_EQ(project.Save(text(dir() / "." / "line")), std::string(TProjekt::kReadOnlyText)) << "the same file";
    EXPECT_EQ(fileBytes(dir() / "line.qpr"), saved);
    EXPECT_TRUE(project.Unsaved());

    ASSERT_EQ(project.Save(text(dir() / "copy.qpr")), "");
    EXPECT_FALSE(project.readOnly);
    EXPECT_NE(fileBytes(dir() / "copy.qpr"), saved);
    ASSERT_EQ(project.Save(text(dir() / "copy.qpr")), "");
}

TEST_F(Recovery, TheLockNamesALiveHolderAndTakesOverADeadOnes)
{
    const std::string file = text(dir() / "line.qpr");
    const pid_t other = forkReady([&] {
        static TProjectLock lock; // held until the process is killed
        if (lock.Acquire(file) != TProjectLock::Result::Held)
            ::_exit(3);
    });
    const std::filesystem::path lockFile = dir() / "line.qpr.lock";
    ASSERT_TRUE(std::filesystem::exists(lockFile));
    // However old the lock, its holder lives.
    std::filesystem::last_write_time(lockFile, std::filesystem::file_time_type::clock::now() - 24h);

    TProjectLock second;
    ASSERT_EQ(second.Acquire(file), TProjectLock::Result::HeldByOther);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.Other().process, other);
    EXPECT_NE(second.Other().host, "");
    EXPECT_EQ(second.OtherEditorText(), "Projekt " + file + std::string(" právě upravuje jiný program (počítač "_w)
                                            + second.Other().host + ", proces " + std::to_string(other)
                                            + std::string("). Otevřít jen pro čtení?"_w));

    kill(other);
    ASSERT_TRUE(std::filesystem::exists(lockFile)) << "left behind by the killed holder";
    ASSERT_EQ(second.Acquire(file), TProjectLock::Result::Held);
    EXPECT_TRUE(second.Held());
    second.Release();
    EXPECT_FALSE(std::filesystem::exists(lockFile));

    const std::string missing = text(dir() / "none" / "line.qpr");
    EXPECT_EQ(second.Acquire(missing), TProjectLock::Result::Failed);
    EXPECT_NE(second.Error(), "");
}
