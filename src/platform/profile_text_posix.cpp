#include "platform/profile_text.h"

namespace arvento::platform {

std::string profileValueText(std::string value)
{
    return value; // paths are bytes here
}

} // namespace arvento::platform
