#pragma once
// Where non-fatal messages of the library go: the program shows each in a
// message box, the command line prints it as a warning.

#include <string>
#include <vector>

namespace qx {

class TWarningSink {
public:
    virtual ~TWarningSink() = default;
    virtual void warning(const std::string& text) = 0;
};

// Keeps the warnings in order; for tests and callers that show them later.
class TWarningList : public TWarningSink {
public:
    void warning(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

} // namespace qx
