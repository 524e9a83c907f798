#pragma once
// Objects left to the end of the process. A command of quorix-cli is the
// whole process, which ends right after it: freeing a large structure piece
// by piece just before the system takes the whole address space back is
// wasted time (a tenth of an assembly). Such objects are never destroyed but
// stay reachable, so that leak checkers do not report them.

#include <memory>
#include <utility>
#include <vector>

namespace qx::cli {

inline void keepUntilExit(const void* object)
{
    static auto* const kept = new std::vector<const void*>;
    kept->push_back(object);
}

// A new T made of the arguments.
template <class T, class... Args>
T& keptUntilExit(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    keepUntilExit(object);
    return *object;
}

template <class T>
T& keptUntilExit(std::unique_ptr<T> owned)
{
    T* object = owned.release();
    keepUntilExit(object);
    return *object;
}

} // namespace qx::cli
