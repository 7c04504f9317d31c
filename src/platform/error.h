#pragma once
// The core reports failures with exceptions that carry the text the user sees.
#include <stdexcept>
#include <string>

namespace arvento {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& userText)
        : std::runtime_error(userText)
    {}
};

} // namespace arvento
