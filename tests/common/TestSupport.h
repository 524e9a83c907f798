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

// Runs a program (at most a minute) and collects its output.
inline ProcessRun runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return { p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString() };
}

} // namespace qx::test
