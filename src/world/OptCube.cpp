/*
 * Puts cubes into and takes cubes out of the chunk data, through writers that get their chunk
 * lookups from the caller's context. OptCube is a front: it passes removals to DelCube and
 * placements to InsertCube, each holding its own writer. Placements first get two flags from a
 * per-type table read from config once per process. init must come before any edit, since until
 * then the parts hold no writer and report false.
 */
#include "world/OptCube.h"

#include "core/config/ConfigLoader.h"
#include "core/config/DataFiles.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"

#include <boost/property_tree/ptree.hpp>

#include <mutex>
#include <unordered_map>

namespace {

// Null when the module can't be made; the parts test for that at each call. The callbacks are set
// before w->init(), so they are in place when it runs.
std::shared_ptr<I_xOptCube> makeWriter(const OptCubeContext& c, bool withChanges)
{
    auto w = Plug::createPrivate(mod::xOptCube);
    if (!w)
        return nullptr;
    w->getChunkAt = c.getChunkAt;
    w->getCube = c.getCube;
    if (withChanges) {
        w->onChunkChanged = c.onChunkChanged;
        w->hook = [] {};
    }
    w->init();
    return w;
}

// Builds the table row by row, so one bad row costs one type, and a missing "terrain" node gives
// an empty table. When two rows share an id, the later one wins.
std::unordered_map<int, InsertCube::KindFlags> loadKindFlags()
{
    std::unordered_map<int, InsertCube::KindFlags> table;
    const std::wstring path = utf8ToWide(platform::resourceRoot()) + L"config/terrain.jml";
    const boost::property_tree::wptree root = loadConfigFile(path.c_str());
    const auto kinds = root.get_child_optional(L"terrain");
    if (!kinds) {
        datafiles::report(L"OptCube: no kind table in " + path);
        return table;
    }
    for (const auto& row : *kinds) {
        if (row.first == L"<xmlattr>" || row.first == L"<xmlcomment>")
            continue;
        try {
            // The value is dropped; the read is there to throw on a row without a name, which
            // leaves that row out.
            row.second.get<std::wstring>(L"<xmlattr>.name");
            const int id = row.second.get<int>(L"<xmlattr>.id");
            const int shadow = row.second.get<int>(L"<xmlattr>.阴影");
            const int hides = row.second.get<int>(L"<xmlattr>.遮挡");
            // The second flag is inverted: 阴影=1 with 遮挡=0 stores {1, 1}, while 阴影=0 with 遮挡=1
            // stores {0, 0}.
            table[id] = {std::uint8_t(shadow != 0), std::uint8_t(hides == 0)};
        } catch (const boost::property_tree::ptree_error& e) {
            // A faulty row is left out alone: its type then casts no shadow and hides nothing.
            datafiles::report(L"OptCube: kind row left out: " + utf8ToWide(e.what()));
        }
    }
    return table;
}

} // namespace

// ---- removals

void DelCube::init(const OptCubeContext& context)
{
    context_ = context;
    writer_ = makeWriter(context_, true);
}

bool DelCube::removeCube(pos_t<int> cube) { return writer_ && writer_->removeCube(cube); }

bool DelCube::removeCubes(pos_t<int>* list, int count) { return writer_ && writer_->removeCubes(list, count); }

// ---- placements

InsertCube::KindFlags InsertCube::kindFlags(int type)
{
    static std::once_flag once;
    static std::unordered_map<int, KindFlags> table;
    // call_once makes simultaneous first callers wait for the one load. Afterwards the table is
    // only read, with find rather than operator[], so an unknown type adds no entry and gets zero
    // flags.
    std::call_once(once, [] { table = loadKindFlags(); });
    auto it = table.find(type);
    return it == table.end() ? KindFlags{} : it->second;
}

void InsertCube::init(const OptCubeContext& context)
{
    kindFlags(0); // the table is read on the first init
    context_ = context;
    writer_ = makeWriter(context_, true);
}

bool InsertCube::insertCube(int x, int y, int z, ins_cube* record)
{
    // The type comes from setCurCubeType, not from the record; only direction and data are taken
    // from the record, or 0 without one.
    const int type = curCubeType_;
    const KindFlags f = kindFlags(type);
    ins_cube r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.type = type;
    r.flag1 = f.shadow;
    r.flag2 = f.opaque;
    r.direction = record ? record->direction : 0;
    r.data = record ? record->data : 0;
    const bool ok = writer_ && writer_->putCube(r);
    // The caller's record is overwritten with what was built, even when the write failed.
    if (record)
        *record = r;
    return ok;
}

bool InsertCube::insertCubeList(ins_cube* list, int count)
{
    if (!writer_)
        return false;
    // Unlike insertCube, each record keeps its own type here, and the flags are written into the
    // caller's array.
    for (int i = 0; list && i < count; ++i) {
        const KindFlags f = kindFlags(list[i].type);
        list[i].flag1 = f.shadow;
        list[i].flag2 = f.opaque;
    }
    return writer_->putCubes(list, count);
}

// ---- the front

bool OptCube::init(OptCubeContext* context)
{
    // A null context keeps the one from an earlier init.
    if (context)
        context_ = *context;
    del_.init(context_);
    insert_.init(context_);
    spare_ = makeWriter(context_, false);
    return spare_ != nullptr;
}

bool OptCube::delCube(pos_t<int> cube) { return del_.removeCube(cube); }

void OptCube::delCubeArea(pos_t<int> c, int kind)
{
    // Kind 1 is the cube alone, kind 2 adds its six face neighbours. Any other kind leaves the
    // list empty, so a count of 0 is passed on.
    std::vector<pos_t<int>> list;
    if (kind == 1)
        list = {c};
    else if (kind == 2)
        list = {c,
                {c.x + 1, c.y, c.z},
                {c.x - 1, c.y, c.z},
                {c.x, c.y, c.z + 1},
                {c.x, c.y, c.z - 1},
                {c.x, c.y + 1, c.z},
                {c.x, c.y - 1, c.z}};
    del_.removeCubes(list.data(), int(list.size()));
}

bool OptCube::delCubeList(pos_t<int>* list, int count) { return del_.removeCubes(list, count); }

bool OptCube::insertCube(int x, int y, int z, ins_cube* record) { return insert_.insertCube(x, y, z, record); }

bool OptCube::insertCubeAtWorld(pos_t<int> u)
{
    ins_cube zero;
    // Integer division finds the cube: 250 units lie in cube 2.
    return insert_.insertCube(u.x / 100, u.y / 100, u.z / 100, &zero);
}

bool OptCube::insertCubeList(ins_cube* list, int count) { return insert_.insertCubeList(list, count); }

void OptCube::setCurCubeType(int type) { insert_.setCurCubeType(type); }

int OptCube::getCurCubeType() { return insert_.curCubeType(); }

PLUG_REGISTER_MODULE(OptCube, I_OptCube)
