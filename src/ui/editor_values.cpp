/*
 * Defines the shared editor mode, starting as Edit with no set.
 */
#include "ui/editor_values.h"

namespace arvento::ui {

unsigned char AddingSet = 0;
std::string EditedSetId = kNoSetId;

} // namespace arvento::ui
