// The configuration module "Config" (interface in I_Config.h).
#pragma once

#include "core/config/I_Config.h"

#include <boost/property_tree/ptree.hpp>

#include <string>
#include <unordered_map>

// Keeps the settings record, the location text, two property trees and two tables of bilingual
// rows keyed by id, and hands out pointers into its own members, so the instance must outlive what
// callers hold.
class Config final : public I_Config {
public:
    void load() override;
    int getLanguage() override;
    ConfString getString(int id) override;
    ConfString getString2(int id) override;
    ConfInfo* getConf() override;
    const wchar_t* getLocation() override;
    void setFlag(int flag) override;

private:
    struct StringEntry {
        int id = 0;
        std::wstring cn;
        std::wstring en;
    };
    using StringTable = std::unordered_map<int, StringEntry>;

    // An unordered_map keeps its rows in place when it grows, so text pointers into one row
    // survive the insertion of others.
    ConfString lookup(StringTable& table, int id);

    boost::property_tree::wptree global_;
    boost::property_tree::wptree stringsSource_;
    StringTable strings_;
    StringTable strings2_; // nothing fills it
    std::wstring location_;
    ConfInfo conf_;
};
