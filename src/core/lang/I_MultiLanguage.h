// Localisation "MultiLanguage": turns a text key such as "set.游戏名" into the
// user-visible text in the player's language, from "config/local/cn.xml" or
// "config/local/en.xml". GameMain creates and publishes it; the first getText
// must come after the client driver has set the language.
#pragma once

class I_MultiLanguage {
public:
    virtual int init() = 0;
    // Empty text (never null) for an unknown key. The pointer stays valid only
    // until the next getText anywhere: copy it at once.
    virtual const wchar_t* getText(const wchar_t* key) = 0;
    virtual ~I_MultiLanguage() = default;
};
