// A position in engine units (one cube = 100), as the gameplay code passes
// points to the engine wrappers and weapon actions.
#pragma once

#include <vector3d.h>

using posge = irr::core::vector3df;
