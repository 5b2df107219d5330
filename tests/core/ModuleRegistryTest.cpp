/*
 * Checks how modules are registered by type and how one per type is then selected by id. The
 * fixture registers fake modules against rows of the constant descriptor tables, ValidateModules
 * fills m_aModules from that registry, and MakeSelected runs the selected create and destroy
 * functions. A successful selection empties the registry while a failed one keeps it, so modules
 * must be registered again before selecting anew after a success. Global counters record which
 * fakes were made and destroyed. The last two tests work without the fixture and check unknown
 * types and the tables themselves.
 */
#include "core/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/WorldData.h"
#include "core/WorldObject.h"

namespace {

// The values index both counter arrays and serve as template arguments of CreateFake.
// FAKE_KIND_COUNT must stay last because it sizes the arrays.
enum FakeKind { FAKE_DX81, FAKE_GL, FAKE_GL_SECOND, FAKE_AUDIO, FAKE_NETWORK, FAKE_KIND_COUNT };

// Global because the create functions receive nothing but the WorldData. The counts outlive a
// fixture object, so SetUp has to clear them.
int g_created[FAKE_KIND_COUNT];
int g_destroyed[FAKE_KIND_COUNT];

class FakeModule : public CWorldObject {
public:
    FakeModule(WorldData* worldData, int kind) : CWorldObject(worldData), m_nKind(kind) {}
    ~FakeModule() override { ++g_destroyed[m_nKind]; }
    int m_nKind;
};

// Each kind gets a function with its own address, so the object made reveals which registered
// entry was used.
template <int Kind> CWorldObject* CreateFake(WorldData* worldData)
{
    ++g_created[Kind];
    return new FakeModule(worldData, Kind);
}

class ModuleRegistryTest : public ::testing::Test {
protected:
    // In these tables the row number is also the id, which makes ids 2 and 4 available for 3D, 2
    // for audio and 1 for network. Input has no module.
    void SetUp() override
    {
        for (int i = 0; i < FAKE_KIND_COUNT; ++i)
            g_created[i] = g_destroyed[i] = 0;
        // The shell's registration order.
        Register(MODULE_3D, &g_a3DModuleDescriptors[2], &CreateFake<FAKE_DX81>);
        Register(MODULE_3D, &g_a3DModuleDescriptors[4], &CreateFake<FAKE_GL>);
        Register(MODULE_AUDIO, &g_aAudioModuleDescriptors[2], &CreateFake<FAKE_AUDIO>);
        Register(MODULE_NETWORK, &g_aNetworkModuleDescriptors[1], &CreateFake<FAKE_NETWORK>);
    }
    // Releases what a failed or absent selection leaves behind; after a successful one the
    // registry is already empty and the call is harmless.
    void TearDown() override { FreeModuleRegistry(m_pData.get()); }

    void Register(int type, const ModuleDescriptor* descriptor, ModuleCreateFunc create)
    {
        // The caller has to fill in the descriptor and both functions before ValidateModules or
        // MakeSelected uses the entry.
        ModuleEntry* entry = RegisterModule(type, m_pData.get());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_pDescriptor, nullptr); // handed out zero-filled
        entry->m_pDescriptor = descriptor;
        entry->m_pfnCreate = create;
        entry->m_pfnDestroy = &DestroyModule;
    }

    // Creates and destroys the selected module of a type through its entry; the kind made, or -1.
    int MakeSelected(int type)
    {
        const ModuleEntry& entry = m_pData->m_aModules[type];
        if (!entry.m_pfnCreate)
            return -1;
        CWorldObject* module = entry.m_pfnCreate(m_pData.get());
        // The cast holds because the create functions registered here all build a FakeModule. The
        // kind is read before the object is destroyed.
        const int kind = static_cast<FakeModule*>(module)->m_nKind;
        EXPECT_EQ(module->m_pWorldData, m_pData.get());
        entry.m_pfnDestroy(module);
        return kind;
    }

    bool RegistryEmpty() const
    {
        for (ModuleEntry** array : m_pData->m_apRegistry) {
            if (array)
                return false;
        }
        return true;
    }

    std::unique_ptr<WorldData> m_pData = std::make_unique<WorldData>();
};

TEST_F(ModuleRegistryTest, SelectionTable)
{
    struct Case {
        // With the low 16 bits kept, 0x10004 is 4, 0x20002 is 2, 0x10000 is 0 and 0xFFFF0001 is 1,
        // so the third row asks for 4, 2, 0, 1.
        uint32_t ids[4]; // 3D, audio, input, network
        RESULT result;
        // Id 0 selects nothing for audio, input and network without being an error. For 3D it
        // fails the call, yet the other types are still selected.
        const ModuleDescriptor* selected[4];
        int made[4];
    } cases[] = {
        {{2, 2, 0, 1},
         0,
         {&g_a3DModuleDescriptors[2], &g_aAudioModuleDescriptors[2], nullptr, &g_aNetworkModuleDescriptors[1]},
         {FAKE_DX81, FAKE_AUDIO, -1, FAKE_NETWORK}},
        {{4, 0, 0, 0}, 0, {&g_a3DModuleDescriptors[4], nullptr, nullptr, nullptr}, {FAKE_GL, -1, -1, -1}},
        // Only the low 16 bits of a requested id count.
        {{0x10004, 0x20002, 0x10000, 0xFFFF0001},
         0,
         {&g_a3DModuleDescriptors[4], &g_aAudioModuleDescriptors[2], nullptr, &g_aNetworkModuleDescriptors[1]},
         {FAKE_GL, FAKE_AUDIO, -1, FAKE_NETWORK}},
        {{0, 2, 0, 1},
         ERR_FAILED,
         {nullptr, &g_aAudioModuleDescriptors[2], nullptr, &g_aNetworkModuleDescriptors[1]},
         {-1, FAKE_AUDIO, -1, FAKE_NETWORK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "3D id " << c.ids[0]);
        // A success empties the registry, so each case registers afresh, after freeing what the
        // case before or the fixture left. The selection is not reset: the second case also shows
        // that ValidateModules clears the audio and network entries set by the first.
        TearDown();
        SetUp();
        EXPECT_EQ(ValidateModules(c.ids[0], c.ids[1], c.ids[2], c.ids[3], m_pData.get()), c.result);
        EXPECT_EQ(RegistryEmpty(), c.result == 0);
        for (int type = 0; type < MODULE_TYPE_COUNT; ++type) {
            EXPECT_EQ(m_pData->m_aModules[type].m_pDescriptor, c.selected[type]) << "type " << type;
            EXPECT_EQ(MakeSelected(type), c.made[type]) << "type " << type;
        }
        for (int kind = 0; kind < FAKE_KIND_COUNT; ++kind)
            EXPECT_EQ(g_created[kind], g_destroyed[kind]);
    }
}

TEST_F(ModuleRegistryTest, FirstRegisteredOfTwoEqualIdsWins)
{
    // Shares descriptor and id with the GL fake from SetUp but has another create function, so the
    // kind made tells which entry won.
    Register(MODULE_3D, &g_a3DModuleDescriptors[4], &CreateFake<FAKE_GL_SECOND>);
    ASSERT_EQ(ValidateModules(4, 0, 0, 0, m_pData.get()), 0);
    EXPECT_EQ(MakeSelected(MODULE_3D), FAKE_GL);
    EXPECT_EQ(g_created[FAKE_GL_SECOND], 0);
}

TEST_F(ModuleRegistryTest, FailedValidationKeepsRegistryForAnotherTry)
{
    ASSERT_EQ(ValidateModules(0, 0, 0, 0, m_pData.get()), ERR_FAILED);

    // Registration order kept, null-terminated.
    ModuleEntry** array3D = m_pData->m_apRegistry[MODULE_3D];
    ASSERT_NE(array3D, nullptr);
    ASSERT_NE(array3D[0], nullptr);
    ASSERT_NE(array3D[1], nullptr);
    EXPECT_EQ(array3D[0]->m_pDescriptor, &g_a3DModuleDescriptors[2]);
    EXPECT_EQ(array3D[1]->m_pDescriptor, &g_a3DModuleDescriptors[4]);
    EXPECT_EQ(array3D[2], nullptr);
    // A type without registrations has no array at all, not an array holding just the terminator.
    EXPECT_EQ(m_pData->m_apRegistry[MODULE_INPUT], nullptr);

    // Works without registering again, because the failed call above kept the entries.
    ASSERT_EQ(ValidateModules(4, 2, 0, 1, m_pData.get()), 0);
    EXPECT_TRUE(RegistryEmpty());
    // The selection points at the constant catalogue, not into the freed registry.
    EXPECT_EQ(std::u16string(m_pData->m_aModules[MODULE_3D].m_pDescriptor->m_szLongName), u"OpenGL 1.2");
    EXPECT_EQ(MakeSelected(MODULE_3D), FAKE_GL);

    // The second call meets an already empty registry and must do nothing. Freeing also leaves the
    // selection alone, as the audio check shows.
    FreeModuleRegistry(m_pData.get());
    FreeModuleRegistry(m_pData.get());
    EXPECT_TRUE(RegistryEmpty());
    EXPECT_EQ(m_pData->m_aModules[MODULE_AUDIO].m_pDescriptor, &g_aAudioModuleDescriptors[2]);
}

TEST(ModuleRegistry, UnknownTypeRegistersNothing)
{
    auto data = std::make_unique<WorldData>();
    // MODULE_TYPE_COUNT and -1 are the nearest values outside the valid range on either side.
    EXPECT_EQ(RegisterModule(MODULE_TYPE_COUNT, data.get()), nullptr);
    EXPECT_EQ(RegisterModule(-1, data.get()), nullptr);
    EXPECT_TRUE(GetModuleDescriptors(MODULE_TYPE_COUNT).empty());
}

TEST(ModuleRegistry, CatalogueRows)
{
    struct Row {
        int type;
        size_t index;
        uint32_t id;
        std::u16string shortName, longName;
        uint32_t version, flags;
    } rows[] = {
        {MODULE_3D, 0, 0, u"DX10", u"DirectX 10.0", 0x10000, 0x1000004},
        {MODULE_3D, 2, 2, u"DX81", u"DirectX 8.1", 0x10000, 0x1000001},
        {MODULE_3D, 4, 4, u"GL", u"OpenGL 1.2", 0x10000, 0x1000010},
        {MODULE_3D, 6, 6, u"Qv3D", u"Quorvel3D Qv3D", 0x10000, 0x1000040},
        {MODULE_3D, 9, 9, u"FLASH", u"Flash AS3", 0x10000, 0x1000200},
        {MODULE_AUDIO, 0, 0, u"", u"-Disabled-", 0, 0x2000000},
        {MODULE_AUDIO, 2, 2, u"DX81", u"DirectX Audio 8.1", 0x10000, 0x2020000},
        {MODULE_AUDIO, 4, 4, u"FMOD4", u"FMOD 4", 0x10000, 0x2080000},
        {MODULE_INPUT, 2, 2, u"DX81", u"DirectX Input 8.1", 0x10000, 0x4200000},
        {MODULE_NETWORK, 1, 1, u"OS", u"Default OS Network", 0x10000, 0x8400000},
    };
    // The row indexes below rely on these sizes: index 9 is the last of the ten 3D rows.
    EXPECT_EQ(GetModuleDescriptors(MODULE_3D).size(), 10u);
    EXPECT_EQ(GetModuleDescriptors(MODULE_AUDIO).size(), 5u);
    EXPECT_EQ(GetModuleDescriptors(MODULE_INPUT).size(), 3u);
    EXPECT_EQ(GetModuleDescriptors(MODULE_NETWORK).size(), 2u);
    for (const Row& row : rows) {
        const ModuleDescriptor& d = GetModuleDescriptors(row.type)[row.index];
        SCOPED_TRACE(testing::Message() << "type " << row.type << " row " << row.index);
        EXPECT_EQ(d.m_dwId, row.id);
        // Wrapped in a string so that the characters are compared and not the pointers.
        EXPECT_EQ(std::u16string(d.m_szShortName), row.shortName);
        EXPECT_EQ(std::u16string(d.m_szLongName), row.longName);
        EXPECT_EQ(d.m_dwVersion, row.version);
        EXPECT_EQ(d.m_dwFlags, row.flags);
    }
}

} // namespace
