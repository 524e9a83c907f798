#pragma once
// Helpers shared by the test suites.

#include "Error.h"

#include <QProcess>
#include <QStringList>

#include <string>

namespace qx::test {

// The message of the Error a callable raises, or "<no error>".
template <class F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "<no error>";
}

// What a program run to its end printed, and its exit status.
struct ProcessRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program with nothing on its standard input (at most two minutes)
// and collects its output.
inline ProcessRun runProgram(const QString& program, const QStringList& args, const QString& workingDir = {})
{
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return { p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString() };
}

} // namespace qx::test
