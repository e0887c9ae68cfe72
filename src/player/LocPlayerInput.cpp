// The player's input steps and handlers. Until touches become digging and
// placing, nothing is taken: the steps do nothing and the handler lets every
// event pass on. Keys are in LocPlayerKeys.cpp.
#include "player/LocPlayer.h"

bool LocPlayer::preInsertCube() { return false; }

void LocPlayer::digStep() {}

bool LocPlayer::onMouse(const xEvent::xMouseInput&) { return false; }
