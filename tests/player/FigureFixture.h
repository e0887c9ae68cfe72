// A temporary resource root and writable folder for creatures and avatars,
// with the figure doubles and a timer factory on a hand-driven clock.
#pragma once

#include "FigureDoubles.h"

#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace figuretest {

class FigureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testsupport::makeTempDir() + "/";
        std::wmemcpy(savedWritable, Plug::context()->writableDir, 512);
        const std::wstring docs = utf8ToWide(root + "docs/");
        ::mkdir((root + "docs").c_str(), 0700);
        std::wcsncpy(Plug::context()->writableDir, docs.c_str(), 511);
    }
    void TearDown() override { std::wmemcpy(Plug::context()->writableDir, savedWritable, 512); }

    // Writes a file under the root, making its folders.
    void file(const std::string& rel, const std::string& text)
    {
        std::string path = root;
        for (std::size_t from = 0, slash; (slash = rel.find('/', from)) != std::string::npos; from = slash + 1)
            ::mkdir((root + rel.substr(0, slash)).c_str(), 0700);
        std::ofstream(path + rel, std::ios::binary) << text;
    }
    std::wstring wroot() const { return utf8ToWide(root); }
    // Runs the factory's timers for `ms` of the hand-driven clock, in 100 ms steps.
    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            clock.advanceMs(100);
            timers.update();
        }
    }

    std::string root;
    wchar_t savedWritable[512] = {0};
    testsupport::ManualClock clock;
    TimerFactory timers;
    FigureWorld world;
};

} // namespace figuretest
