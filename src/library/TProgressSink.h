#pragma once
// Progress of a long operation: the position within a maximum (the library
// reader passes the line index and the number of lines of the file).

#include <cstdint>

namespace qx {

class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    virtual void progress(int32_t position, int32_t maximum) = 0;
};

} // namespace qx
