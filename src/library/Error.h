#pragma once
// The one exception type of the program. Its message is a Windows-1250 text,
// final as the user will read it; document-level operations catch it and
// return the message.

#include <stdexcept>
#include <string>

namespace qx {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

} // namespace qx
