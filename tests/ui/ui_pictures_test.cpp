// The pictures of the start screen, the server list, the notice board and the
// sliders are drawn at build time: each is in the resource tree under the name
// the screens load, in both language folders where it is language-dependent,
// and opens in the engine at the size it was designed for.
#include "engine/NullDevice.h"

#include <string>
#include <vector>

namespace {

struct Picture {
    const char* path; // below media/ (a leading "ui/*/" means both language folders)
    unsigned width, height;
};

const Picture kPictures[] = {
    {"启动画面.jpg", 1280, 720},
    {"ui/内存不足警告.png", 800, 400},
    {"ProgressBar/background.png", 886, 24},
    {"ProgressBar/mask.png", 874, 18},
    {"ProgressBar/Guandao.png", 874, 12},
    {"setting1.png", 64, 64},
    {"setting2.png", 64, 64},
    {"Billboard/background.png", 1057, 674},
    {"Billboard/mask.png", 897, 502},
    {"Billboard/未点击.png", 150, 70},
    {"Billboard/点击.png", 150, 70},
    {"ui/*/welcome.jpg", 1280, 720},
    {"ui/*/服务器/背景.png", 561, 679},
    {"ui/*/服务器/内景.png", 499, 558},
    {"ui/*/服务器/字框.png", 479, 54},
    {"ui/*/服务器/字框2.png", 479, 54},
    {"ui/*/服务器/确定1.png", 105, 50},
    {"ui/*/服务器/确定2.png", 105, 50},
    {"ui/*/服务器/ScrollBar/长条.png", 22, 558},
    {"ui/*/服务器/ScrollBar/拉动按钮.png", 22, 110},
    {"ui/*/服务器/ScrollBar/按钮上1.png", 22, 22},
    {"ui/*/服务器/ScrollBar/按钮上2.png", 22, 22},
    {"ui/*/服务器/ScrollBar/按钮下1.png", 22, 22},
    {"ui/*/服务器/ScrollBar/按钮下2.png", 22, 22},
    {"ui/*/phoneUI/设置/换掉_加载条底图.png", 320, 40},
    {"ui/*/phoneUI/设置/换掉_加载条.png", 320, 40},
    {"ui/*/phoneUI/设置/小按钮.png", 41, 40},
    {"ui/*/活动/活动背景2.png", 1165, 623},
    {"ui/*/活动/全民冲击1.png", 145, 75},
    {"ui/*/活动/累计充值/条框.png", 825, 95},
    {"ui/*/活动/累计充值/领取.png", 100, 50},
    {"ui/common/Icon_金币.png", 79, 79},
    {"ui/*/phoneUI/活动/背景.png", 1218, 623},
    {"ui/*/phoneUI/活动/活动背景.png", 288, 408},
    {"ui/*/phoneUI/活动/进入.png", 130, 73},
    {"ui/*/phoneUI/活动/竞技场.png", 256, 256},
    {"ui/*/phoneUI/在线奖励/在线奖励.png", 697, 667},
    {"ui/*/phoneUI/在线奖励/未满足.png", 105, 58},
    {"ui/*/phoneUI/每日签到/签到奖励背景.png", 1002, 623},
    {"ui/*/phoneUI/每日签到/1.png", 180, 190},
    {"ui/*/phoneUI/每日签到/领取奖励1.png", 156, 70},
    {"ui/*/phoneUI/商城/钞票.png", 70, 70},
};

class UiPictures : public NullDeviceTest {};

} // namespace

TEST_F(UiPictures, AreBuiltUnderTheirNamesAtTheirDesignSizes)
{
    for (const Picture& p : kPictures) {
        std::string rel = p.path;
        std::vector<std::string> paths;
        const std::size_t star = rel.find('*');
        if (star == std::string::npos) {
            paths.push_back(rel);
        } else {
            for (const char* lang : {"chinese", "english"})
                paths.push_back(rel.substr(0, star) + lang + rel.substr(star + 1));
        }
        for (const std::string& one : paths) {
            const std::string full = testResources() + "/media/" + one;
            irr::video::IImage* image = driver->createImageFromFile(full.c_str());
            ASSERT_NE(image, nullptr) << full;
            EXPECT_EQ(image->getDimension().Width, p.width) << one;
            EXPECT_EQ(image->getDimension().Height, p.height) << one;
            image->drop();
        }
    }
}
