#include "support/gui_support.h"
