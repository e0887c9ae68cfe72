// The player's input steps and handlers. Until touches become digging and
// placing, and keys become movement, nothing is taken: the steps do nothing
// and the handlers let every event pass on.
#include "player/LocPlayer.h"

bool LocPlayer::preInsertCube() { return false; }

void LocPlayer::digStep() {}

bool LocPlayer::eventKey(const xEvent::xKeyInput&) { return false; }

bool LocPlayer::onMouse(const xEvent::xMouseInput&) { return false; }
