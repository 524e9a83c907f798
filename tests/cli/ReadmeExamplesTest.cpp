// Every command line of the README's code blocks, run as written in a
// temporary copy of the repository's workspace/ and examples/, so that the
// examples cannot rot.
//
// What the README keeps to, and this test relies on:
// - quorix, quorix-cli and quorix-sim are found on the PATH (this build's come
//   first);
// - scratch files and the simulator's line live under /tmp/; every /tmp/ path
//   is given a private directory of the test;
// - "quorix-sim ... &" starts a simulator in the background (a running one is
//   stopped first), "kill %1" stops it, and it must end cleanly;
// - a double-quoted text in a command's comment is what the command prints;
// - commands that build, install, fuzz or measure (kNotExamples) are not run;
//   any other kind of command fails the test until it is given a rule here.
// Every command run must end with exit status 0.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Example {
    int line = 0;        // in README.md, counting from 1
    std::string command; // continuation lines joined
};

// The lines of fenced blocks and of blocks indented by four spaces (after a
// blank line), with "\" continuations joined.
std::vector<Example> readmeCommands(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Example> examples;
    std::string line;
    bool fenced = false, indented = false, previousBlank = true, continued = false;
    for (int number = 1; std::getline(in, line); ++number) {
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        std::string text;
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
        } else if (fenced) {
            text = line;
        } else if (line.rfind("    ", 0) == 0 && (indented || previousBlank)) {
            indented = true;
            text = line.substr(4);
        } else if (!blank) {
            indented = false;
        }
        previousBlank = blank;
        const auto start = text.find_first_not_of(" \t");
        if (start == std::string::npos) {
            continued = false;
            continue;
        }
        text = text.substr(start);
        if (continued)
            examples.back().command += " " + text;
        else if (text[0] != '#')
            examples.push_back({ number, text });
        else
            continue;
        continued = examples.back().command.back() == '\\';
        if (continued)
            examples.back().command.pop_back();
    }
    return examples;
}

// The command without its comment, and the comment's double-quoted texts.
std::pair<std::string, std::vector<std::string>> splitComment(const std::string& command)
{
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '#' && (i == 0 || command[i - 1] == ' ')) {
            std::vector<std::string> printed;
            const QString comment = QString::fromStdString(command.substr(i));
            for (const auto& m : QRegularExpression("\"([^\"]+)\"").globalMatch(comment))
                printed.push_back(m.captured(1).toStdString());
            std::string code = command.substr(0, i);
            code.erase(code.find_last_not_of(' ') + 1);
            return { code, printed };
        }
    }
    return { command, {} };
}

// Commands of the README that are not examples of the programs.
bool notAnExample(const std::string& command)
{
    static const char* const kNotExamples[] = {
        "./run",        "./test",       // the two commands of a fresh machine
        "cmake ",       "scripts/",     // building, packaging, fuzzing
        "build/bench/", "apt ",         // benchmarks; installing the package
        "export PATH=",                 // the PATH this test sets itself
    };
    for (const char* prefix : kNotExamples)
        if (command.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A simulator started by a "quorix-sim ... &" line, through the shell as the
// README writes it, its output in a file (--trace-io writes a lot).
class BackgroundSim {
public:
    BackgroundSim(const std::string& command, const std::string& dir, const std::string& out)
    {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            const std::string line = "exec " + command + " >" + out + " 2>" + out + ".err";
            execl("/bin/bash", "bash", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~BackgroundSim() { stop(); }

    // Waits until the link exists and the first line (its pseudo-terminal)
    // is printed.
    bool waitReady(const std::string& link, const std::string& out) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            QFile f(QString::fromStdString(out));
            if (QFile::exists(QString::fromStdString(link)) && f.open(QIODevice::ReadOnly)
                && f.readAll().contains('\n'))
                return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // SIGTERM; the exit status (-1 when it did not end normally).
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        pid_t done = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(source.filePath(name), QDir(to).filePath(name)))
            return false;
    for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!copyTree(source.filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

} // namespace

TEST(ReadmeExamples, ExtractionFindsBlocksContinuationsAndComments)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("README.md");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Text\n    not code: no blank line before\n\n```sh\n./run     # builds\n```\n\n"
            "    quorix-cli a \\\n        --b  # prints \"x y\"\n    # a note\n\n| table |\n");
    f.close();
    const std::vector<Example> e = readmeCommands(file.toStdString());
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].line, 5);
    EXPECT_EQ(e[0].command, "./run     # builds");
    EXPECT_EQ(e[1].line, 8);
    EXPECT_EQ(e[1].command, "quorix-cli a  --b  # prints \"x y\"");
    const auto [code, printed] = splitComment(e[1].command);
    EXPECT_EQ(code, "quorix-cli a  --b");
    EXPECT_EQ(printed, std::vector<std::string> { "x y" });
    EXPECT_EQ(splitComment("quorix-cli eval '0x10|1' \"#1\"").first, "quorix-cli eval '0x10|1' \"#1\"");
}

TEST(ReadmeExamples, EveryCommandRunsAsWritten)
{
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    ASSERT_TRUE(copyTree(QUORIX_SOURCE_DIR "/workspace", tmp.filePath("workspace")));
    ASSERT_TRUE(copyTree(QUORIX_SOURCE_DIR "/examples", tmp.filePath("examples")));
    QFile::remove(tmp.filePath("workspace/work.tqp")); // what ./run may have left
    QFile::remove(tmp.filePath("workspace/quorix.ini"));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("tmp")));

    // This build's programs first; the user's workspace inside the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString path = QFileInfo(QUORIX_CLI).absolutePath() + ":" + QFileInfo(QUORIX_SIM).absolutePath() + ":"
        + QFileInfo(QUORIX_APP).absolutePath();
    env.insert("PATH", path + ":" + env.value("PATH"));
    env.insert("XDG_DATA_HOME", tmp.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    qputenv("PATH", env.value("PATH").toUtf8()); // for the simulator's shell
    qputenv("XDG_DATA_HOME", env.value("XDG_DATA_HOME").toUtf8());

    std::unique_ptr<BackgroundSim> sim;
    int run = 0, sims = 0;
    for (const Example& example : readmeCommands(QUORIX_SOURCE_DIR "/README.md")) {
        const std::string where = "README.md:" + std::to_string(example.line) + ": " + example.command;
        auto [code, printed] = splitComment(example.command);
        if (notAnExample(code))
            continue;
        code = replaceAll(code, "/tmp/", root + "/tmp/");
        if (code.rfind("quorix-sim ", 0) == 0 && code.back() == '&') {
            code.pop_back();
            if (sim)
                EXPECT_EQ(sim->stop(), 0) << "the simulator before " << where;
            const std::string out = root + "/tmp/sim" + std::to_string(++sims) + ".out";
            sim = std::make_unique<BackgroundSim>(code, root, out);
            const std::smatch link = [&] {
                std::smatch m;
                std::regex_search(code, m, std::regex("--link ([^ ]+)"));
                return m;
            }();
            ASSERT_FALSE(link.empty()) << where;
            ASSERT_TRUE(sim->waitReady(link[1], out)) << where;
        } else if (code == "kill %1") {
            ASSERT_TRUE(sim) << where << ": no simulator runs";
            EXPECT_EQ(sim->stop(), 0) << where;
            sim.reset();
        } else if (code.rfind("quorix-cli ", 0) == 0 || code == "quorix-cli" || code.rfind("quorix ", 0) == 0) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(tmp.path());
            p.start("/bin/bash", { "-c", QString::fromStdString(code) });
            p.closeWriteChannel();
            ASSERT_TRUE(p.waitForFinished(120000)) << where;
            const std::string out = p.readAllStandardOutput().toStdString();
            EXPECT_EQ(p.exitCode(), 0) << where << "\n" << out << p.readAllStandardError().toStdString();
            for (const std::string& text : printed)
                EXPECT_NE(out.find(text), std::string::npos) << where << "\nprints no \"" << text << "\":\n" << out;
            ++run;
        } else {
            ADD_FAILURE() << where << ": a command of a kind this test does not know";
        }
    }
    EXPECT_FALSE(sim) << "a simulator the README leaves running";
    EXPECT_GE(run, 10) << "README examples found";
    EXPECT_GE(sims, 1);
    // "quorix-cli lib" in a directory without a library read the user's workspace.
    EXPECT_TRUE(QFile::exists(tmp.filePath("data/quorix/workspace/Modules.def")));
}
