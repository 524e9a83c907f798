#pragma once
// Objects left to the end of the process. A command of quorix-cli is the
// whole process, which ends right after it: freeing a large structure piece
// by piece just before the system takes the whole address space back is
// wasted time (a tenth of an assembly). Such objects are never destroyed but
// stay reachable, so that leak checkers do not report them.

#include <utility>
#include <vector>

namespace qx::cli {

template <class T, class... Args>
T& keptUntilExit(Args&&... args)
{
    static auto* const kept = new std::vector<const void*>;
    T* object = new T(std::forward<Args>(args)...);
    kept->push_back(object);
    return *object;
}

} // namespace qx::cli
