// The inventory "PhoneKnapsack" as far as the game needs it before its
// screens exist: an empty bag. Nothing can be opened, selected, eaten or
// found, and there is always room. The local player creates it and publishes
// it as "Knapsack".
#pragma once

#include "inventory/I_Knapsack.h"

class PhoneKnapsack : public I_Knapsack {
public:
    void start() override;
    bool openContainer(pos_t<int> cube, int cubeType) override;
    bool addContainer(pos_t<int> cube, int itemId) override;
    void removeContainer(pos_t<int> cube, int cubeType) override;
    bool consumeSelectedItem() override;
    bool isBagFullFor(int itemId, int count) override;
    bool findItem(const int* itemIds, int n, int* outItemId) override;
    bool isFood(int itemId) override;
    void RegisterEvent() override;
    bool isPasswordBox(int cubeType) override;

    bool started() const { return started_; }

private:
    bool started_ = false;
};
