// The localisation module "MultiLanguage" (interface in I_MultiLanguage.h).
#pragma once

#include "core/lang/I_MultiLanguage.h"

class MultiLanguage : public I_MultiLanguage {
public:
    int init() override;
    const wchar_t* getText(const wchar_t* key) override;

    // Forgets the process-wide table, so the next getText loads it again in the
    // language of that moment. For tests; the game loads it once per process.
    static void resetTable();
};
