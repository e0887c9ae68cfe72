// The canvas lives with the other picture tools' helpers.
#pragma once

#include "common/Canvas.h"
