#pragma once
// Helpers shared by the test suites.

#include "Error.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>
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

// A temporary folder for the files a test writes and reads back.
class TempFiles {
public:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes the bytes to the named file and returns its path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + name.toStdString());
        return f.fileName();
    }

    std::string read(const QString& name) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + name.toStdString());
        return f.readAll().toStdString();
    }

    QTemporaryDir dir;
};

} // namespace qx::test
