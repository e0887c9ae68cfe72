#include "inventory/PhoneKnapsack.h"

#include "core/plug/Plug.h"

void PhoneKnapsack::start()
{
    started_ = true; // only the first call counts; there is nothing to build yet
}

bool PhoneKnapsack::openContainer(pos_t<int>, int) { return false; }

bool PhoneKnapsack::addContainer(pos_t<int>, int) { return true; }

void PhoneKnapsack::removeContainer(pos_t<int>, int) {}

bool PhoneKnapsack::consumeSelectedItem() { return false; }

// Fewer than all 36 slots are taken (none is), so there is room for anything.
bool PhoneKnapsack::isBagFullFor(int, int) { return false; }

bool PhoneKnapsack::findItem(const int*, int, int*) { return false; }

bool PhoneKnapsack::isFood(int) { return false; }

void PhoneKnapsack::RegisterEvent() {}

bool PhoneKnapsack::isPasswordBox(int) { return false; }

PLUG_REGISTER_MODULE(PhoneKnapsack, I_Knapsack)
