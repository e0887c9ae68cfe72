// The sound module over our audio kit (module "FModSound", published as
// "Sound"). Users hold it as I_Sound; both are the same object address.
#pragma once

#include "engine/sound/I_Sound.h"

class I_FModSound : public I_Sound {};
