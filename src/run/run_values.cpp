/*
 * Defines the shared run values; each starts at zero or false.
 */
#include "run/run_values.h"

namespace arvento {

unsigned char RunStarted = 0;
double BytesToCopy = 0;
double TotalBytes = 0;
double BytesDone = 0;
bool YesToAll = false;
bool NoToAll = false;

} // namespace arvento
