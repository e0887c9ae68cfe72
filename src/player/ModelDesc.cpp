/*
 * Builds the path of a model's description and reads that file through a private option object
 * into the caller's ModelDesc.
 */
#include "player/ModelDesc.h"

#include "core/config/I_SaveOption.h"
#include "core/plug/Plug.h"

std::wstring modelDescPath(const std::wstring& root, const std::wstring& name)
{
    return root + L"media/obj/" + name + L"/" + name + L".xml";
}

void loadModelDesc(const std::wstring& path, int maxAnims, ModelDesc& desc)
{
    auto file = Plug::createPrivate(mod::SaveOption);
    if (!file)
        return;
    file->load(path.c_str());
    desc.offsetX = file->getInt(L"m.x_3ds");
    // The file's z is the height and its y the depth, so the two letters cross over here.
    desc.offsetUp = file->getInt(L"m.z_3ds");
    desc.offsetDepth = file->getInt(L"m.y_3ds");
    for (int n = 1; n <= maxAnims; ++n) {
        const std::wstring key = L"m.animat_" + std::to_wstring(n);
        const std::wstring name = file->getString((key + L".name").c_str());
        // Numbers must follow without a gap: with only animat_1 and animat_3 present, reading ends
        // at 2.
        if (name.empty())
            break;
        AnimRange r;
        r.start = file->getInt((key + L".start").c_str());
        r.end = file->getInt((key + L".end").c_str());
        r.fps = file->getInt((key + L".fps").c_str());
        desc.anims[name] = r;
    }
}
