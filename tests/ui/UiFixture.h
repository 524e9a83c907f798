#pragma once
// What the widget tests share: a copy of the workspace (module library and
// demo project) in a temporary start directory, and a main window on it
// whose questions and messages are answered and recorded.

#include "THlavni_formular.h"
#include "TLibrary.h"

#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>

namespace qx::test {

struct UiFixture {
    QTemporaryDir dir;
    TLibrary library;
    QStringList told;
    QStringList asked;
    bool answer = false;

    std::filesystem::path startDir() const { return dir.path().toStdString(); }

    void copyWorkspace()
    {
        std::filesystem::copy(std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace", startDir(),
                              std::filesystem::copy_options::recursive);
        // What a user's runs left there is not part of the fixture.
        std::filesystem::remove(startDir() / "work.tqp");
        std::filesystem::remove(startDir() / "quorix.ini");
        // Nor the lock of a program another test runs there meanwhile.
        std::filesystem::remove(startDir() / "demo.qpr.lock");
    }

    void writeFile(const std::string& name, const std::string& text)
    {
        std::ofstream(startDir() / name, std::ios::binary) << text;
    }

    std::unique_ptr<THlavni_formular> window()
    {
        auto w = std::make_unique<THlavni_formular>(library, startDir());
        w->tell = [this](const QString& text) { told << text; };
        w->ask = [this](const QString& text, const QString&) {
            asked << text;
            return answer;
        };
        return w;
    }
};

} // namespace qx::test
