// The one store of the user's options: shared, published, following the
// writable directory, and saved with every module's changes.
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "CoreFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <unistd.h>
#include <string>

using coretest::readFile;
using coretest::writeFile;

namespace {

// Points the writable directory at a fresh folder for one test.
class UserOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wcsncpy(saved_, Plug::context()->writableDir, 511);
        docs_ = use(testsupport::makeTempDir() + "/");
    }
    void TearDown() override { std::wcsncpy(Plug::context()->writableDir, saved_, 511); }

    std::string use(const std::string& dir)
    {
        std::wcsncpy(Plug::context()->writableDir, utf8ToWide(dir).c_str(), 511);
        return dir;
    }

    std::string docs_;
    wchar_t saved_[512] = {0};
};

} // namespace

TEST_F(UserOptionsTest, OneStoreIsPublishedAndFollowsTheWritableDirectory)
{
    writeFile(docs_ + "user_option.xml", "<set><language>en</language></set>");
    I_SaveOption* store = useroptions::get();
    ASSERT_NE(nullptr, store);
    EXPECT_EQ(store, useroptions::get());
    EXPECT_EQ(store, Plug::find(svc::UserOption));
    EXPECT_TRUE(useroptions::loaded());
    EXPECT_STREQ(L"en", store->getString(L"set.language"));

    // Read once: a later change of the file on disk is not seen until the store is opened again.
    writeFile(docs_ + "user_option.xml", "<set><language>cn</language></set>");
    EXPECT_STREQ(L"en", useroptions::get()->getString(L"set.language"));
    EXPECT_STREQ(L"cn", useroptions::open()->getString(L"set.language"));

    // Another writable directory without the file: an empty store that saves there.
    const std::string other = use(testsupport::makeTempDir() + "/");
    I_SaveOption* fresh = useroptions::get();
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(fresh, Plug::find(svc::UserOption));
    EXPECT_FALSE(useroptions::loaded());
    EXPECT_STREQ(L"", fresh->getString(L"set.language"));
    fresh->setInt(L"set.visibility", 5);
    ASSERT_EQ(1, fresh->save());
    EXPECT_NE(std::string::npos, readFile(other + "user_option.xml").find("<visibility>5</visibility>"));

    // No writable directory at all: the options live in memory and nothing is
    // written where the process happens to stand.
    const std::string here = testsupport::makeTempDir();
    char previous[4096];
    ASSERT_NE(nullptr, ::getcwd(previous, sizeof previous));
    ASSERT_EQ(0, ::chdir(here.c_str()));
    use("");
    I_SaveOption* memory = useroptions::get();
    ASSERT_NE(nullptr, memory);
    EXPECT_FALSE(useroptions::loaded());
    memory->setInt(L"set.visibility", 7);
    EXPECT_EQ(7, memory->getInt(L"set.visibility"));
    EXPECT_EQ(0, memory->save());
    const bool strayFile = ::access((here + "/user_option.xml").c_str(), F_OK) == 0;
    ASSERT_EQ(0, ::chdir(previous));
    EXPECT_FALSE(strayFile);
}
