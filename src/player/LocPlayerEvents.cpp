// What the server tells the local player about its surroundings: the weather
// to show, and the dropped items with their pickup.
#include "player/LocPlayer.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "player/DropRecover.h"
#include "player/PlaneParticle.h"
#include "world/I_MapLayer.h"

#include <cstdio>

namespace {

bool pictureOpens(const std::string& path)
{
    // Opening the file for reading is the test, so a picture that exists but cannot be read counts
    // as missing too.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

void LocPlayer::onWeather(const wchar_t* context)
{
    const std::wstring name = context ? context : L"";
    // The name becomes part of a file path: anything but a plain name is no weather.
    if (!PlaneParticle::isWeatherName(name)) {
        report(L"LocPlayer: weather name refused; no weather shown");
        planes_->visible = false;
        planes_->show();
        return;
    }
    // A plain name without a readable picture hides the planes, so an unknown weather clears the
    // old one instead of leaving it on screen.
    if (!pictureOpens(PlaneParticle::picturePath(name))) {
        planes_->visible = false;
        planes_->show();
        return;
    }
    applyWeather(wideToGbk(name).c_str());
}

void LocPlayer::applyWeather(const char* gbkName)
{
    const std::wstring name = gbkName ? gbkToWide(gbkName) : L"";
    // setTexture() decides the visibility: when it returns false the planes are hidden. show()
    // follows in both cases, because the flag is set before it is called. A null name is handled
    // as an empty one.
    if (name == L"sun")
        planes_->visible = false;
    else
        planes_->visible = planes_->setTexture(name);
    planes_->show();
}

// The hooks are set before init(), so that they are in place when it runs. They hold the bare
// player pointer, and the player owns drops_.
void LocPlayer::initDropItem()
{
    drops_->sendPickup = [this](int dropId, int count) { sendPickup(dropId, count); };
    drops_->getPlayerPos = [this]() -> pos_t<int> {
        I_Camera* cam = engine_ ? engine_->getCamera() : nullptr;
        if (!cam)
            return {0, 0, 0};
        // World units, with the fraction cut off: a camera X of 250.9 gives 250.
        const auto e = cam->getPosition();
        return {int(e.X), int(e.Y), int(e.Z)};
    };
    drops_->getCubeAt = [this](int x, int y, int z) -> const oCube* {
        return mapLayer_ ? mapLayer_->getCube(x, y, z) : nullptr;
    };
    drops_->getItemDef = [this](int id, SItem& out) { return getItem(id, out); };
    drops_->log = [this](const std::wstring& line) { report(line); };
    drops_->init();
}

// This only asks the server. The drop is collected in onPickedUp(), once the server confirms, so a
// refused request loses nothing. An unknown drop (-1) or a full bag sends no request.
void LocPlayer::sendPickup(int dropId, int count)
{
    const int itemId = drops_->getDropItemId(dropId);
    if (itemId == -1)
        return;
    if (knapsack_ && knapsack_->isBagFullFor(itemId, count))
        return;
    auto* net = Plug::find(svc::NetClient);
    if (net && net->getBackPack())
        net->getBackPack()->pickupItem(dropId);
}

void LocPlayer::onPickedUp(int dropId)
{
    DropItem d;
    // A confirmation for a drop that is no longer known is ignored.
    if (drops_->getDrop(dropId, d))
        drops_->collectDrop(dropId);
}
