// The recipe grid matcher of the desktop inventory's crafting windows. It
// reads the window's nine input slots, moves the pattern to the top-left
// corner, builds its key (items of the type-match table count as their
// type), looks the recipe up in "合成表.jml" and checks it position by
// position. A bag recipe puts its product into the result slot at once; a
// cooking-pot or furnace recipe lights a fuel item of "fuel.jml" and runs
// timed crafting cycles on its own KnapsackTimerEventManager, in continuous
// mode up to 99 products. It holds no items: the window lends it six
// functions. Main thread only.
#pragma once

#include "inventory/KnapsackTimerEventManager.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct BagItem;

// The slot plan of a desktop inventory window; -1 marks a missing result or fuel slot.
struct CraftSlotLayout {
    CraftSlotLayout(int resultSlot, int resultX, int resultY, int fuelSlot, int fuelX, int fuelY, int inputFirst,
                    int inputEnd)
        : resultSlot(resultSlot), resultX(resultX), resultY(resultY), fuelSlot(fuelSlot), fuelX(fuelX),
          fuelY(fuelY), inputFirst(inputFirst), inputEnd(inputEnd)
    {
    }
    std::int32_t resultSlot, resultX, resultY;
    std::int32_t fuelSlot, fuelX, fuelY;
    std::int32_t inputFirst, inputEnd; // the inputs: first up to, not including, end
    std::int32_t kind = 0;             // 1 cooking pot, 2 bag, 3 furnace, 4 chest
};

class KnapsackGenerate {
public:
    struct RecipeCell {
        std::int32_t itemId = 0;
        std::int32_t count = 1;
        std::int32_t position = 0;
    };
    // One row of "合成表.jml".
    struct Synthesis {
        std::int32_t id = 0, count = 0, fire = 0, time = 0;
        std::int32_t type = 0; // 1 cooking pot, 2 bag, 3 furnace
        std::wstring sid;
        std::map<int, RecipeCell> cells; // the non-zero pattern entries by position
    };
    struct Fuel {
        std::int32_t id = 0;
        std::int32_t time = 0; // seconds one item burns
    };

    static constexpr int kContinuousCap = 99;

    explicit KnapsackGenerate(const CraftSlotLayout* layout)
        : layout_(layout), timers_(std::make_unique<KnapsackTimerEventManager>(1000))
    {
    }

    // The window's functions, filled before init.
    std::function<void(int slot, int itemId, int delta)> setSlot;
    std::function<BagItem*(int slot)> itemAt;
    std::function<bool(int slot)> clearSlot;
    std::function<void(int step)> onCraftProgress; // 0-10; -1 none
    std::function<void(int step)> onFuelProgress;  // 0-10; -1 none
    std::function<void(int spareSlot)> consumeMaterials;

    // Starts the timers (1000 ms ticks) and reads the three tables under the resource root.
    void init();
    // One match and production step; 1 when a product went into the result slot at once.
    int update();
    // The player took the product.
    void resetOutput();
    // The window dropped its contents.
    void endContinuous();

    // The tables, from documents as the configuration loader returns them (tests too).
    void readRecipes(const boost::property_tree::wptree& doc);
    void readFuels(const boost::property_tree::wptree& doc);
    void readTypeMatches(const boost::property_tree::wptree& doc);

    // The key of nine (or any number of) ids: each id's decimal text and a ",".
    static std::wstring keyOf(const int* ids, int n);

    KnapsackTimerEventManager* timers() { return timers_.get(); }
    const Synthesis* matched() const { return matched_; }
    bool burning() const { return burning_; }
    bool crafting() const { return crafting_; }
    bool continuous() const { return continuous_; }
    bool outputFull() const { return outputFull_; }
    int runningTotal() const { return runningTotal_; }
    int fuelStep() const { return fuelStep_; }
    int craftStep() const { return craftStep_; }
    std::size_t recipeCount() const { return recipes_.size(); }

private:
    int match();
    bool readGrid(int ids[9]);
    static void normalizeGrid(int ids[9]);
    bool verifyRecipe(const int ids[9]) const;
    int checkPanelKind();
    int produce();
    void startTimedProduction();
    void startBurning();
    void startCrafting();
    void onFuelStep(int i);
    void onFuelBurntOut(int);
    void onCraftStep(int i);
    void onCraftDone(int);
    int mapped(int id) const;

    const CraftSlotLayout* layout_;
    std::unique_ptr<KnapsackTimerEventManager> timers_;
    std::map<int, Fuel> fuels_;
    std::map<std::wstring, Synthesis> recipes_;
    std::map<int, int> typeMatch_;
    std::wstring key_;
    const Synthesis* matched_ = nullptr;
    int state_ = 0; // 5: a timed production started or goes on
    int fuelStep_ = -1;
    int craftStep_ = -1;
    int runningTotal_ = 0;
    bool burning_ = false;
    bool crafting_ = false;
    bool continuous_ = false;
    bool outputFull_ = false;
};
