// The local player's level and experience as the server reports them, and the
// level table ("config/player.jml"): per level the maxima of HP, hunger and
// thirst and the experience that fills the bar. Levels are never worked out
// from experience here: the server sends both.
#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>

class LocPlayerExp {
public:
    struct LevelRow {
        std::int32_t maxHp = 0;
        std::int32_t maxHunger = 0;
        std::int32_t maxThirst = 0;
        std::int32_t exp = 0;
    };

    // Loads "config/player.jml" under the resource root.
    void start();
    // Reads the table file; a missing or broken file leaves the table empty
    // (every maximum then reads 0). False when no "player" rows were found.
    bool load(const std::wstring& path);
    // Fills the table from a tree with a "player" element whose children are rows.
    bool load(const boost::property_tree::wptree& tree);

    void setLevel(std::int32_t level) { level_ = level; }
    std::int32_t getLevel() const { return level_; }
    void setExp(std::int32_t exp) { currentExp_ = exp; }
    std::int32_t getExp() const { return currentExp_; }

    // 0 for a level the table lacks. getMaxHp also keeps a found maximum in
    // the shared data store (its value B) for the panels that read it there.
    std::int32_t getMaxHp(std::int32_t level) const;
    std::int32_t getMaxHunger(std::int32_t level) const;
    std::int32_t getMaxThirst(std::int32_t level) const;
    std::int32_t getLevelExp(std::int32_t level) const;

private:
    const LevelRow* row(std::int32_t level) const;

    std::int32_t level_ = 1;
    std::int32_t currentExp_ = 0;
    std::map<std::int32_t, LevelRow> levels_;
};
