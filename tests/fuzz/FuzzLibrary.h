#pragma once
// The module library the document and compilation harnesses read projects
// against: the workspace's standard modules plus modules of the harness's own.

#include "TLibReader.h"
#include "TLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline qx::TLibrary& fuzzLibrary(const char* extraModules)
{
    static qx::TLibrary* lib = [extraModules] {
        auto* l = new qx::TLibrary;
        const auto workspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";
        if (const std::string error = qx::loadLibrary(*l, workspace); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", workspace.string().c_str(), error.c_str());
            std::abort();
        }
        qx::TLibReader reader(*l, nullptr);
        reader.readText(extraModules, "extra.def", workspace);
        return l;
    }();
    return *lib;
}
