// The build's global settings ("config/global.txt": location, design screen
// size, development flag) and numbered bilingual texts ("config/strings.txt").
// GameMain creates and publishes "Config"; the client driver runs `load` before
// anything reads it.
#pragma once

struct ConfInfo {
    int language = 0; // 1 when the location is "en"
    int flag = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    bool develop = false;
};

// Pointers into the Config instance, valid while it lives.
struct ConfString {
    int id;
    const wchar_t* cn;
    const wchar_t* en;
    const wchar_t* text; // cn or en by the location's language
};

class I_Config {
public:
    virtual void load() = 0;
    virtual int getLanguage() = 0;
    // An unknown id gets an empty row and empty texts.
    virtual ConfString getString(int id) = 0;
    virtual ConfString getString2(int id) = 0;
    virtual ConfInfo* getConf() = 0;
    virtual const wchar_t* getLocation() = 0;
    virtual void setFlag(int flag) = 0;
    virtual ~I_Config() = default;
};
