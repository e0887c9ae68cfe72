// The main quests' task line and task panel in a real OpenGL window (under
// Xvfb) on the pictures the build drew, with the game's own tables and texts:
// the line in green at the left edge, then the panel with its title,
// description, rewards, complete button and close switch. Each kept as a
// screenshot in test-output/ and checked for where its ink landed.
#include "PanelDraw.h"

#include "base/SItem.h"
#include "core/data/DataCenter.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "quests/MainTask.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <boost/property_tree/ptree.hpp>
#include <irrlicht.h>

using namespace irr;

namespace {

using drawtest::area;
using drawtest::count;

bool green(video::SColor c) { return c.getGreen() > 200 && c.getRed() < 90 && c.getBlue() < 90; }
bool textWhite(video::SColor c) { return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220; }
bool slate(video::SColor c)
{
    return std::abs(int(c.getRed()) - 0x2B) < 20 && std::abs(int(c.getGreen()) - 0x3A) < 20 &&
           std::abs(int(c.getBlue()) - 0x4A) < 20;
}
bool closeRed(video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }
bool buttonGreen(video::SColor c) { return c.getGreen() > 110 && c.getRed() < 120 && c.getBlue() < 90; }

class QuestsDraw : public drawtest::PanelDraw {
protected:
    QuestsDraw() : PanelDraw(L"quests", "<set><language>cn</language></set>") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        publish(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
    }
    void TearDown() override
    {
        unpublish();
        lang_.reset();
        delete block_.configCache;
        block_.configCache = nullptr;
        PanelDraw::TearDown();
    }
    std::unique_ptr<MultiLanguage> lang_;
    DataCenter data_;
};

TEST_F(QuestsDraw, TheTaskLineAndThePanelOnTheirPictures)
{
    Task task;
    task.start();
    task.itemLookupHook = [](int id, SItem& out) {
        out.id = id;
        return true;
    };
    task.setActive(1);
    task.setCurrentTask(101); // place five planks
    task.refreshTaskText();
    for (int i = 0; i < 3; ++i)
        task.onTaskEvent(2, 5, 1, nullptr);
    ASSERT_NE(nullptr, task.lineText());
    EXPECT_EQ(L"任务：摆放木板 3/5", std::wstring(task.lineText()->getText()));

    video::IImage* shot = shoot("task_line.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D line = task.lineText()->getRect();
    const Rect2D hint = task.hintText()->getRect();
    EXPECT_GT(count(shot, line, green), 60) << "the task line in green";
    EXPECT_GT(count(shot, hint, green), 60) << "the hint under it";
    EXPECT_EQ(0, count(shot, {400, 0, 1280, 720}, green)) << "nothing else of the task on screen";
    shot->drop();

    for (int i = 0; i < 2; ++i)
        task.onTaskEvent(2, 5, 1, nullptr);
    ASSERT_TRUE(task.showPanel(true));
    EXPECT_EQ(nullptr, task.lineText());
    shot = shoot("task_panel.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D panel = task.panelImage()->getAbsoluteRect();
    EXPECT_EQ(393, panel.x1) << "centred, 494 x 494";
    EXPECT_EQ(113, panel.y1);
    EXPECT_EQ(887, panel.x2);
    EXPECT_EQ(607, panel.y2);
    EXPECT_GT(count(shot, panel, slate), area(panel) / 4) << "the panel's picture";
    auto inPanel = [&](const Rect2D& r) { return Rect2D{panel.x1 + r.x1, panel.y1 + r.y1, panel.x1 + r.x2, panel.y1 + r.y2}; };
    EXPECT_GT(count(shot, inPanel(task.titleText()->getRect()), textWhite), 60) << "the title";
    EXPECT_GT(count(shot, inPanel({60, 200, 454, 300}), textWhite), 300) << "the wrapped description";
    EXPECT_GT(count(shot, inPanel({60, 360, 454, 400}), textWhite), 100) << "the rewards";
    ASSERT_TRUE(task.completeButton()->isVisible());
    const Rect2D button = task.completeButton()->getImage()->getAbsoluteRect();
    EXPECT_GT(count(shot, button, buttonGreen), area(button) / 3) << "the complete button";
    EXPECT_GT(count(shot, button, textWhite), 40) << "its label";
    const Rect2D close = task.closeSwitch()->getImage()->getAbsoluteRect();
    EXPECT_GT(close.x2, panel.x2) << "the close switch sticks out at the top right";
    EXPECT_LT(close.y1, panel.y1);
    // ... and is drawn whole there, round, not cut by the panel's edge.
    EXPECT_TRUE(drawtest::squareInk(drawtest::inkBox(shot, {close.x1 - 6, close.y1 - 6, close.x2 + 6, close.y2 + 6}, closeRed),
                                    (close.x2 - close.x1) * 2 / 3))
        << "the close switch's disc";
    shot->drop();
}

class QuestsDrawSmall : public QuestsDraw {
protected:
    QuestsDrawSmall()
    {
        width_ = 1024;
        height_ = 768;
    }
};

// In a narrower window the task line and its hint still have room for their
// whole text, and it is drawn to its end.
TEST_F(QuestsDrawSmall, TheTaskLineIsWholeAt1024x768)
{
    Task task;
    task.start();
    task.itemLookupHook = [](int id, SItem& out) {
        out.id = id;
        return true;
    };
    task.setActive(1);
    task.setCurrentTask(101);
    task.refreshTaskText();
    ASSERT_NE(nullptr, task.lineText());
    EXPECT_EQ(L"任务：摆放木板 0/5", std::wstring(task.lineText()->getText()));
    video::IImage* shot = shoot("task_line_1024.png");
    ASSERT_NE(nullptr, shot);
    for (I_Text* text : {task.lineText(), task.hintText()}) {
        const Rect2D r = text->getRect();
        const std::string what(text == task.lineText() ? "the line" : "the hint");
        EXPECT_GE(r.x2 - r.x1, text->getTextWidth()) << what;
        // The last quarter of the text has its green ink too.
        const int tail = r.x1 + text->getTextWidth() * 3 / 4;
        EXPECT_GT(count(shot, {tail, r.y1, r.x1 + text->getTextWidth(), r.y2}, green), 15) << what;
    }
    shot->drop();
}

} // namespace
