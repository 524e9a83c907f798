#pragma once
// The module library the document and compilation harnesses read projects
// against: the workspace's standard modules plus modules of the harness's own.

#include "TLibReader.h"
#include "TLibrary.h"

#include <cstdlib>
#include <filesystem>

inline qx::TLibrary& fuzzLibrary(const char* extraModules)
{
    static qx::TLibrary* lib = [extraModules] {
        auto* l = new qx::TLibrary;
        const auto workspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";
        if (!qx::loadLibrary(*l, workspace).empty())
            std::abort();
        qx::TLibReader reader(*l, nullptr);
        reader.readText(extraModules, "extra.def", workspace);
        return l;
    }();
    return *lib;
}
