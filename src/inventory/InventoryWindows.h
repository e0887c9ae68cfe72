// What every inventory window shares: the switch of camera input and cursor
// between play and an open window (counted once for all windows), dropping an
// item into the world in front of the camera, and the image and text
// factories of the windows. Main thread only.
#pragma once

#include "engine/gui/Rect2D.h"

#include <string>

class I_GUIBase;
class I_GUIImage;
class I_Knapsack;
class I_Text;
struct BagItem;

namespace inventory {

// The inventory the program made last (each inventory's constructor sets it).
extern I_Knapsack* inventoryInstance;

// open: the window count grows by `step`; closing lowers it by one, never
// below 0. Only the first opening and the last closing act: camera input off
// and cursor shown, or back again, except that a closing while the player is
// dead changes nothing.
void setInventoryFocus(bool open, int step);
// The number of open inventory windows.
int openInventoryWindows();
// Forgets every open window (tests, a new game).
void resetInventoryFocus();

// Drops the item about 350 units in front of the camera and 50 below it, with
// a jitter of up to 10 units on each axis, through the inventory's drop hook.
void dropItemToWorld(const BagItem* item);

// A stretched image of `path` at `rect` under `parent` (the screen for null);
// a picture that does not load leaves an empty element.
I_GUIImage* makeImage(const std::wstring& path, I_GUIBase* parent, Rect2D rect, bool visible);
// A text in the colour (a, r, g, b) at `rect` under `parent`.
I_Text* makeText(const std::wstring& text, I_GUIBase* parent, Rect2D rect, int a = 255, int r = 255, int g = 255,
                 int b = 255);
// Removes every on-screen image of the item and forgets them; null is ignored.
void releaseItemImages(BagItem* item);


} // namespace inventory
