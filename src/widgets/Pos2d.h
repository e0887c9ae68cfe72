// Pos2d lives beside Rect2D with the GUI wrappers; the widgets keep this path.
#pragma once

#include "engine/gui/Pos2d.h"
