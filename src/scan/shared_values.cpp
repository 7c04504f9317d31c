/*
 * Defines the process-wide set values and flags; each starts empty or zero.
 */
#include "scan/shared_values.h"

namespace arvento {

std::string CurrentSource;
std::string CurrentDestination;
std::string CurrentFilter;
std::string CurrentSubdirs;
unsigned char StopRequested = 0;
unsigned char SetChanged = 0;

} // namespace arvento
