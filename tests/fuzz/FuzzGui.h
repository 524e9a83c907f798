#pragma once
// Text drawing needs a GUI application; the harnesses start one on the
// offscreen platform the first time they run.

#include <QGuiApplication>

#include <memory>

inline void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    // Destroyed at exit, which also releases the font configuration.
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
}

// The font configuration keeps caches for the whole process; they are not
// leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
