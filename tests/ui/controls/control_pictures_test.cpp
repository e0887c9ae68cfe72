// The direction pad's and the control-scheme dialog's pictures are drawn at
// build time into both language folders, under the names the controls load
// and at the sizes of their design rectangles.
#include "engine/NullDevice.h"

#include <string>

namespace {

struct Picture {
    const char* path; // below media/ui/<language>/
    unsigned width, height;
};

const Picture kPictures[] = {
    {"方向键/上.png", 128, 128},
    {"方向键/上_点击.png", 128, 128},
    {"方向键/下.png", 128, 128},
    {"方向键/下_点击.png", 128, 128},
    {"方向键/左.png", 128, 128},
    {"方向键/左_点击.png", 128, 128},
    {"方向键/右.png", 128, 128},
    {"方向键/右_点击.png", 128, 128},
    {"phoneUI/设置/操作方式/操作背景.png", 599, 549},
    {"phoneUI/设置/操作方式/操控拖拽图.png", 148, 228},
    {"phoneUI/设置/操作方式/实体按键图.png", 148, 228},
    {"phoneUI/设置/操作方式/触控拖拽1.png", 96, 60},
    {"phoneUI/设置/操作方式/触控拖拽2.png", 96, 60},
    {"phoneUI/设置/操作方式/实体按键1.png", 96, 60},
    {"phoneUI/设置/操作方式/实体按键2.png", 96, 60},
    {"phoneUI/设置/操作方式/确定1.png", 96, 60},
    {"phoneUI/设置/操作方式/确定2.png", 96, 60},
};

class ControlPictures : public NullDeviceTest {};

} // namespace

TEST_F(ControlPictures, AreBuiltInBothLanguagesAtTheirDesignSizes)
{
    for (const Picture& p : kPictures) {
        for (const char* lang : {"chinese", "english"}) {
            const std::string full = testResources() + "/media/ui/" + lang + "/" + p.path;
            irr::video::IImage* image = driver->createImageFromFile(full.c_str());
            ASSERT_NE(image, nullptr) << full;
            EXPECT_EQ(p.width, image->getDimension().Width) << full;
            EXPECT_EQ(p.height, image->getDimension().Height) << full;
            image->drop();
        }
    }
}
