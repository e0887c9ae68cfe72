// The generated creatures and avatar of the build, loaded through the real
// model wrapper on the null driver: every model has the joints and frames its
// description and the equipment tables name, and both tables load whole.
#include "engine/NullEngine.h"

#include "core/text/TextConv.h"
#include "engine/spirit/Spirit.h"
#include "player/AnimalSprite.h"
#include "player/EquipTables.h"
#include "player/ModelDesc.h"
#include "player/PlayerModel.h"

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Loads models as Spirit objects on the null engine and looks into their nodes for joints and
// frame counts. The creature test takes its frame ranges from a description per creature; the
// avatar test fills the animation and equipment tables, gathers the joints they name, then looks
// for those in both avatar meshes. Spirits made by load() stay in one list until TearDown, so a
// test may keep the pointers to its end.
class FigureResources : public NullEngine {
protected:
    std::wstring root() const { return utf8ToWide(testsupport::resourceDir() + "/"); }
    // A loaded model, or null; ends with the test.
    Spirit* load(const std::wstring& path)
    {
        // The object goes into the list before loading is tried, so one whose load fails is still
        // removed at the end though the caller gets null.
        auto* s = new Spirit(block, nullptr);
        made.push_back(s);
        return s->load(path.c_str()) ? s : nullptr;
    }
    void TearDown() override
    {
        // The spirits and the equipment tables go first, while the engine is still up; the tables
        // are not part of the fixture and would otherwise carry over into the next test.
        for (Spirit* s : made)
            s->remove();
        equip::clear();
        NullEngine::TearDown();
    }
    bool hasJoint(Spirit* s, const char* joint)
    {
        auto* node = static_cast<irr::scene::IAnimatedMeshSceneNode*>(s->getNode());
        return node->getJointNode(joint) != nullptr;
    }
    std::vector<Spirit*> made;
};

TEST_F(FigureResources, EveryCreatureHasItsHeadAndTheFramesItsDescriptionNames)
{
    ASSERT_FALSE(testsupport::resourceDir().empty());
    // An ASSERT inside the lambda leaves just that call, so the remaining creatures are still
    // checked after one fails.
    AnimalSprite::forEachType([&](int, const wchar_t* name) {
        const std::wstring folder = root() + L"media/obj/" + name + L"/" + name;
        ModelDesc desc;
        loadModelDesc(modelDescPath(root(), name), 9, desc);
        SCOPED_TRACE(wideToUtf8(name));
        // This also guards the range loop further down, which would pass without a check if the
        // description came back empty.
        for (const wchar_t* action : {L"站", L"站住", L"走", L"跑", L"跳", L"死亡", L"被打", L"攻击"})
            EXPECT_EQ(1u, desc.anims.count(action)) << wideToUtf8(action);
        // A creature named x is read from media/obj/x/x.X and x2.X; both meshes answer to the same
        // description, so the ranges must fit each.
        for (const std::wstring& mesh : {folder + L".X", folder + L"2.X"}) {
            Spirit* s = load(mesh);
            ASSERT_NE(nullptr, s);
            EXPECT_TRUE(hasJoint(s, "tou"));
            const int frames = int(s->getMesh()->getFrameCount());
            for (const auto& a : desc.anims) {
                // A range must span more than one frame, and its end may equal the frame count:
                // with 40 frames, 1 to 40 passes and 1 to 41 does not.
                EXPECT_LT(a.second.start, a.second.end);
                EXPECT_LE(a.second.end, frames);
                EXPECT_TRUE(s->setFrameLoop(a.second.start, a.second.end));
            }
        }
    });
}

TEST_F(FigureResources, TheAvatarCarriesEveryJointItsTablesDress)
{
    PlayerModel::loadAnimations(root(), L"renwu");
    for (const wchar_t* action : {L"站", L"走", L"挖", L"躺", L"坐"})
        EXPECT_EQ(1u, PlayerModel::avatarAnims().count(action));
    PlayerModel::loadEquipTables(root());
    ASSERT_NE(nullptr, equip::heldItem(equip::CubeInHand));
    ASSERT_NE(nullptr, equip::heldItem(5002));
    // This joint is listed by hand; the others come from the bodypart of each equipment piece. A
    // joint named twice is just looked up twice.
    std::vector<std::string> joints = {"you_shou"};
    for (int id : {6501, 6502, 6503, 6504, 6613, 6614, 6615, 6616, 3001, 3002, 3003}) {
        const auto* set = equip::equipSet(id);
        ASSERT_NE(nullptr, set) << id << ": every table entry loads (no texture is missing)";
        for (const EquipInfo& piece : *set) {
            joints.push_back(wideToUtf8(piece.bodypart));
            Spirit* mesh = load(piece.meshPath);
            EXPECT_NE(nullptr, mesh) << wideToUtf8(piece.meshPath);
        }
    }
    for (const wchar_t* mesh : {L"renwu.X", L"renwu2.X"}) {
        Spirit* s = load(root() + L"media/obj/renwu/" + mesh);
        ASSERT_NE(nullptr, s);
        for (const std::string& joint : joints)
            EXPECT_TRUE(hasJoint(s, joint.c_str())) << joint;
        for (const auto& a : PlayerModel::avatarAnims())
            EXPECT_LE(a.second.end, int(s->getMesh()->getFrameCount()));
    }
    EXPECT_NE(nullptr, load(equip::heldItem(5002)->meshPath));
    EXPECT_NE(nullptr, load(equip::heldItem(equip::CubeInHand)->meshPath));
}

} // namespace

namespace {

// Every warning and error the engine logs while loading.
struct LogCatch : irr::IEventReceiver {
    std::vector<std::string> lines;
    bool OnEvent(const irr::SEvent& e) override
    {
        if (e.EventType != irr::EET_LOG_TEXT_EVENT)
            return false;
        // ELL_NONE is the highest level, so it needs its own exclusion. Text may be null, which
        // std::string cannot be built from.
        if (e.LogEvent.Level >= irr::ELL_WARNING && e.LogEvent.Level != irr::ELL_NONE)
            lines.push_back(e.LogEvent.Text ? e.LogEvent.Text : "");
        return true; // caught: not printed
    }
};

} // namespace

// Each model load used to print a warning for a data object the engine's .x
// reader does not know: thousands of lines in a session. Every generated
// model now loads without a word.
TEST(FigureFiles, EveryGeneratedModelLoadsWithoutAWarning)
{
    ASSERT_FALSE(testsupport::resourceDir().empty());
    // Declared before the device, which keeps a pointer to it until dropped.
    LogCatch caught;
    irr::SIrrlichtCreationParameters p;
    p.DriverType = irr::video::EDT_NULL;
    p.LoggingLevel = irr::ELL_WARNING;
    p.EventReceiver = &caught;
    irr::IrrlichtDevice* device = irr::createDeviceEx(p);
    ASSERT_NE(nullptr, device);
    // Drops what was logged at start-up, so it is not charged to the first model.
    caught.lines.clear();
    int models = 0;
    const std::string roots[] = {testsupport::resourceDir() + "/media/obj",
                                 testsupport::resourceDir() + "/media/test_figure"};
    for (const std::string& top : roots) {
        std::vector<std::string> open{top};
        while (!open.empty()) {
            const std::string dir = open.back();
            open.pop_back();
            irr::io::IFileSystem* fs = device->getFileSystem();
            // createFileList reads the working directory, so the walk steps into the folder and
            // back at once. A folder that cannot be entered is passed over; the count at the end
            // shows if too few models were met.
            const irr::io::path was = fs->getWorkingDirectory();
            if (!fs->changeWorkingDirectoryTo(dir.c_str()))
                continue;
            irr::io::IFileList* list = fs->createFileList();
            fs->changeWorkingDirectoryTo(was);
            for (irr::u32 i = 0; i < list->getFileCount(); ++i) {
                const std::string name = list->getFileName(i).c_str();
                if (name == "." || name == "..")
                    continue;
                const std::string path = dir + "/" + name;
                if (list->isDirectory(i)) {
                    open.push_back(path);
                } else if (name.size() > 2 &&
                           (name.substr(name.size() - 2) == ".X" || name.substr(name.size() - 2) == ".x")) {
                    ++models;
                    EXPECT_NE(nullptr, device->getSceneManager()->getMesh(path.c_str())) << path;
                    for (const std::string& line : caught.lines)
                        ADD_FAILURE() << path << ": " << line;
                    caught.lines.clear();
                }
            }
            list->drop();
        }
    }
    // Seven figures with two meshes each make 14; more are allowed.
    EXPECT_GE(models, 14) << "six creatures and the avatar, full and reduced";
    device->drop();
}
