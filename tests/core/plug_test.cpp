/*
 * Tests the module manager, which makes and frees instances by name, and the service registry,
 * which maps names to published pointers. Some tests build a local manager or registry, so their
 * entries stay apart from the rest. Others go through Plug::create, publish and find, which share
 * process-wide state with the whole binary. Such a test must therefore leave no live probe and no
 * published pointer behind for the next one. Freeing is observed from outside, through a counter
 * of live probes and a log of freed names.
 */
#include "core/plug/Plug.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

class I_Probe {
public:
    virtual int value() = 0;
    virtual ~I_Probe() = default;
};

// Tests compare this with exact values such as 0 and 1, so a probe leaked by one test would make
// later ones fail too.
int g_liveProbes = 0;

class Probe : public I_Probe {
public:
    Probe() { ++g_liveProbes; }
    ~Probe() override { --g_liveProbes; }
    int value() override { return 7; }
};

class ThrowingProbe : public I_Probe {
public:
    // The exception leaves the constructor, so no destructor runs and there is no object for the
    // manager to record or free.
    ThrowingProbe() { throw std::runtime_error("no"); }
    int value() override { return 0; }
};

// The probes' names, declared as Services.h declares the program's own.
constexpr Plug::Module<I_Probe> kProbe{"Probe"};
constexpr Plug::Module<I_Probe> kThrowingProbe{"ThrowingProbe"};
constexpr Plug::Module<I_Probe> kNoSuchModule{"NoSuchModule"};
// Shares its text with a module name, yet a service key is looked up in the registry and a module
// key among the registered factories.
constexpr Plug::Service<I_Probe> kProbeService{"ThrowingProbe"};

void* createA() { return nullptr; }
// The tests compare only the addresses of these two factories. The pointer made here refers to no
// object and must not be dereferenced.
void* createB() { return reinterpret_cast<void*>(0x1); }
void freeNothing(void*) {}

} // namespace

PLUG_REGISTER_MODULE(Probe, I_Probe)
PLUG_REGISTER_MODULE(ThrowingProbe, I_Probe)

TEST(ModuleManager, DuplicateNamesFindTheFirstUntilItIsUnregistered)
{
    Plug::PlugModuleManage m;
    m.registerModule("Twice", &createA, &freeNothing);
    m.registerModule("Twice", &createB, &freeNothing);
    m.registerModule(nullptr, &createB, &freeNothing); // ignored

    Plug::CreateModuleFn c = nullptr;
    Plug::FreeModuleFn f = nullptr;
    ASSERT_EQ(1, m.findModule("Twice", &c, &f));
    EXPECT_EQ(&createA, c);
    // Removes one entry per call, the oldest of that name: createA goes, createB is found next,
    // and one "Twice" remains in the list of names.
    m.unregisterModule("Twice");
    ASSERT_EQ(1, m.findModule("Twice", &c, &f));
    EXPECT_EQ(&createB, c);
    EXPECT_EQ(std::vector<std::string>{"Twice"}, m.registeredNames());
}

TEST(ModuleManager, UnknownNamesLeaveOutValuesAlone)
{
    Plug::PlugModuleManage m;
    // Both outputs start out non-null, so a failed lookup that cleared them would be noticed.
    auto sentinel = reinterpret_cast<Plug::CreateModuleFn>(&createB);
    Plug::CreateModuleFn c = sentinel;
    Plug::FreeModuleFn f = &freeNothing;
    EXPECT_EQ(0, m.findModule("ogreEngine", &c, &f));
    EXPECT_EQ(sentinel, c);
    EXPECT_EQ(&freeNothing, f);
    EXPECT_EQ(nullptr, Plug::create(mod::ogreEngine));
    EXPECT_EQ(nullptr, Plug::create(mod::LocalGPT));
}

TEST(ModuleManager, FreeingUnknownOrTwiceFreedInstancesDoesNothing)
{
    int dummy = 0;
    Plug::PlugModuleManage m;
    // The address is of a stack variable, so handing it to any deleter would be undefined
    // behaviour; the manager must first find the pointer among its own records.
    m.freeInstance(&dummy); // never added

    auto* p = Plug::create(kProbe);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(7, p->value());
    EXPECT_EQ(1, g_liveProbes);
    EXPECT_TRUE(Plug::g_manager->hasInstance(p));
    Plug::g_manager->freeInstance(p);
    EXPECT_EQ(0, g_liveProbes);
    Plug::g_manager->freeInstance(p); // second free: no-op, no double delete
    EXPECT_EQ(0, g_liveProbes);
}

TEST(ModuleManager, ThrowingCreateYieldsNullAndRecordsNothing)
{
    EXPECT_EQ(nullptr, Plug::create(kThrowingProbe));
    Plug::publish(kProbeService, nullptr); // publishing the null is allowed
    EXPECT_EQ(nullptr, Plug::find(kProbeService));
}

TEST(ModuleManager, PrivateHandleFreesThroughTheManager)
{
    {
        auto handle = Plug::createPrivate(kProbe);
        ASSERT_TRUE(handle);
        // Copies share one instance: after the reset the count is still 1, and the last copy frees
        // the probe at the end of the block.
        auto copy = handle;
        handle.reset();
        EXPECT_EQ(1, g_liveProbes);
    }
    EXPECT_EQ(0, g_liveProbes);
    EXPECT_FALSE(Plug::createPrivate(kNoSuchModule));
}

TEST(ModuleManager, ContextBeforeTheLoaderIsNull)
{
    Plug::PlugModuleManage m;
    // Starts at a non-null value that is never dereferenced, so the check proves that getContext
    // wrote null rather than left the pointer alone.
    PlugContext* ctx = reinterpret_cast<PlugContext*>(0x10);
    m.getContext(&ctx);
    EXPECT_EQ(nullptr, ctx);
    // The process-wide one was built by the static loader.
    ASSERT_NE(nullptr, Plug::context());
    EXPECT_NE(nullptr, Plug::context()->singleton);
}

TEST(ServiceRegistry, GetSetRemoveRules)
{
    Plug::PlugSingleton reg;
    EXPECT_FALSE(reg.contains("Never"));
    EXPECT_EQ(nullptr, reg.get("Never"));
    EXPECT_TRUE(reg.contains("Never")); // the lookup left a null entry

    int a = 1, b = 2;
    reg.set("Svc", &a);
    EXPECT_EQ(&a, reg.get("Svc"));
    // Removing clears the pointer but keeps the name, so get gives null while contains stays true,
    // and a later set fills the same name again.
    reg.remove("Svc");
    EXPECT_EQ(nullptr, reg.get("Svc"));
    EXPECT_TRUE(reg.contains("Svc"));
    reg.set("Svc", &b);
    EXPECT_EQ(&b, reg.get("Svc"));
}

TEST(ServiceRegistry, ConcurrentLookupsAndPublishingAreSafe)
{
    Plug::PlugSingleton reg;
    int v = 0;
    // Looking up an unknown name adds an entry, so this thread changes the registry as well as
    // reads it. Names 0 to 499 are used by both threads, 500 to 699 by the writer alone.
    std::thread reader([&] {
        for (int i = 0; i < 20000; ++i)
            reg.get(("name" + std::to_string(i % 500)).c_str());
    });
    for (int i = 0; i < 20000; ++i)
        reg.set(("name" + std::to_string(i % 700)).c_str(), &v);
    reader.join();
    // A lookup must not overwrite a published value: whichever thread met "name1" first, the
    // pointer that was set is what remains.
    EXPECT_EQ(&v, reg.get("name1"));
}

// Registration happens before main runs (the services test checks every
// module of the program; these are the test binary's own).
TEST(ModuleManager, RegistrarsRunBeforeMain)
{
    EXPECT_TRUE(testsupport::isRegistered("Probe"));
    EXPECT_TRUE(testsupport::isRegistered("ThrowingProbe"));
}

namespace {

// Instances of a local manager that write their name into a log when freed.
std::vector<std::string> g_freed;
Plug::PlugModuleManage* g_freeingManager = nullptr;

struct Named {
    std::string name;
    bool makesHelperWhenFreed = false;
};

// The name is logged and the helper built before the delete, since both read from n. The helper's
// own flag stays false, so freeing it makes no further one. The manager is entered again from
// inside its own freeing here, and has to cope with its list growing.
void freeNamed(void* p)
{
    auto* n = static_cast<Named*>(p);
    g_freed.push_back(n->name);
    // A module that makes something while it goes (a last message, say).
    if (n->makesHelperWhenFreed && g_freeingManager)
        g_freeingManager->addInstance(new Named{n->name + "'s helper"}, &freeNamed);
    delete n;
}

} // namespace

TEST(ModuleManager, FreesNewestFirstAndFromAMark)
{
    Plug::PlugModuleManage m;
    g_freeingManager = &m;
    g_freed.clear();
    auto add = [&](const char* name, bool makesHelper = false) {
        m.addInstance(new Named{name, makesHelper}, &freeNamed);
    };
    add("GameMain", true);
    add("xClient");
    // Splits the instances by age: GameMain and xClient are older than the mark and survive
    // freeCreatedSince, while the three added below are freed, newest first.
    const std::uint64_t mark = m.creationMark();
    add("World");
    add("gEngine");
    add("Sound");

    m.freeCreatedSince(mark);
    EXPECT_EQ((std::vector<std::string>{"Sound", "gEngine", "World"}), g_freed);
    EXPECT_EQ(2u, m.instanceCount());

    g_freed.clear();
    // Freeing GameMain adds a helper midway, so freeAll has to go on until nothing is left; the
    // helper is logged last and the count ends at 0.
    m.freeAll();
    EXPECT_EQ((std::vector<std::string>{"xClient", "GameMain", "GameMain's helper"}), g_freed);
    EXPECT_EQ(0u, m.instanceCount());
    // The local manager is about to be destroyed, and the global pointer must not outlive it.
    g_freeingManager = nullptr;
}

TEST(ModuleManager, AFreedInstanceIsNoLongerPublished)
{
    constexpr Plug::Service<I_Probe> first{"ProbeFirst"}, second{"ProbeSecond"};
    I_Probe* p = Plug::create(kProbe);
    ASSERT_NE(nullptr, p);
    Probe other;
    Plug::publish(first, p);
    Plug::publish(second, &other);
    // Services are cleared by the pointer they hold, not by name: "ProbeFirst" differs from the
    // module name "Probe" and still becomes null, while the other service is untouched.
    Plug::g_manager->freeInstance(p);
    EXPECT_EQ(nullptr, Plug::find(first));
    EXPECT_EQ(&other, Plug::find(second));
    // This probe lives on the stack and the manager does not own it, so it has to be withdrawn by
    // hand before the process-wide registry is left with a dangling pointer.
    Plug::publish(second, nullptr);
}
