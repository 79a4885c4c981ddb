// The built Marrowlink.p as the host sees it: loaded from its file (dlopen, or
// LoadLibrary on Windows), `_mod_descrip` found by name, its records read the
// way the host reads them, and each server's activation run against the
// simulator. Nothing of the module is linked into this program, so every call
// goes through the module's own copy of the commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/module_record.h"
#include "module_library.h"
#include "sim/sim_host.h"

namespace {

using Lines = std::vector<std::string>;

// Loaded once, like the host, and kept loaded until the program ends.
const ModuleDescriptor *loadedDescriptor(std::string &why) {
    // These function-local statics outlive every test, so the library is opened once for the whole
    // program and never closed, and each fixture gets the same descriptor pointer back.
    static ModuleLibrary library;
    static std::string failure;
    static bool tried = false;
    // The open is attempted on the first call only. A failure is kept in `failure` and handed to
    // every later caller rather than retried, so each test that needs the module fails with the
    // same reason.
    if (!tried) {
        tried = true;
        openModuleLibrary(MARROWLINK_MODULE_PATH, library, failure);
    }
    // The descriptor stays null when the open failed, and `why` then carries the message that
    // SetUp prints.
    why = failure;
    return library.descriptor;
}

class LoadedModule : public testing::Test {
  public:
    void SetUp() override {
        std::string why;
        descriptor = loadedDescriptor(why);
        // The ASSERT aborts SetUp when the module did not load, so the helpers below may
        // dereference `descriptor` without checking it.
        ASSERT_NE(descriptor, nullptr) << MARROWLINK_MODULE_PATH << ": " << why;
    }

    // Walks the server table row by row until the row whose name is null, comparing names with
    // strcmp. It returns null for a name the table does not hold, and it depends on that
    // terminating row, which the descriptor test checks.
    const ServerRecord *server(const char *name) const {
        for (const ServerRecord *row = descriptor->serverTable; row->serverName != nullptr; ++row)
            if (std::strcmp(row->serverName, name) == 0)
                return row;
        return nullptr;
    }

    // Runs the named server's activation the way the host calls it.
    int activate(SimHost &host, const char *name, int version = layoutGenericVersion) const {
        const ServerRecord *row = server(name);
        // EXPECT, not ASSERT, so the caller keeps running. The -1 returned below then makes the
        // caller's own EXPECT_EQ on the result fail instead of dereferencing a null row.
        EXPECT_NE(row, nullptr) << name;
        if (row == nullptr)
            return -1;
        // The host is activated first. The function then receives the interface version, the
        // host's lookup and its generic record, in that order.
        host.activate();
        return row->activationFunction(version, host.lookup(), host.genericRecord());
    }

    const ModuleDescriptor *descriptor = nullptr;
};

// One server's expected strings. The order of `serverRows` must match the module's table, because
// the descriptor tests walk both in step.
struct ServerRow {
    const char *name;
    const char *fullLabel;
    const char *shortLabel;
    const char *rejection;  // the message of a command run with nothing selected
};

// The short label need not be the end of the full label. For example, "Ozrin  Rest Bones Pivots"
// pairs with "Rest Bones".
const ServerRow serverRows[] = {
    {"Ozrin_Marrowlink", "Ozrin  Marrowlink", "Marrowlink",
     "Marrowlink Error: At least one object or bone must be selected"},
    {"Ozrin_ActivateBones", "Ozrin  Activate Bones", "Activate Bones",
     "Activate Bones Error: At least one object or bone must be selected"},
    {"Ozrin_DeactivateBones", "Ozrin  Deactivate Bones", "Deactivate Bones",
     "Deactivate Bones Error: At least one object or bone must be selected"},
    {"Ozrin_RecordBonePivots", "Ozrin  Record Bone Pivots", "Record Bone Pivots",
     "Record Bone Pivots Error: At least one object or bone must be selected"},
    {"Ozrin_RestBones", "Ozrin  Rest Bones Pivots", "Rest Bones",
     "Rest Bones Error: At least one object or bone must be selected"},
};

// True if the host recorded a lookup of that name at any point since its records were last
// cleared.
bool lookedUp(const SimHost &host, const char *name) {
    return std::find(host.lookups.begin(), host.lookups.end(), name) != host.lookups.end();
}

TEST_F(LoadedModule, DescriptorServerTableAndTagsAreTheHostsRecords) {
    EXPECT_EQ(descriptor->syncWord, 0x04121994u);
    EXPECT_EQ(descriptor->formatVersion, 3u);
    EXPECT_EQ(descriptor->machineWord, 0x00000300u);
    ASSERT_NE(descriptor->startupFunction, nullptr);
    ASSERT_NE(descriptor->shutdownFunction, nullptr);
    // The startup function's result is compared as an integer: the test expects the value 4, not a
    // pointer.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(descriptor->startupFunction()), 4u);
    descriptor->shutdownFunction();

    // Each row carries three tags: the full label, the short label, then a pair of null text and
    // code 0 that ends the list.
    const ServerRecord *row = descriptor->serverTable;
    ASSERT_NE(row, nullptr);
    for (const ServerRow &expected : serverRows) {
        SCOPED_TRACE(expected.name);
        ASSERT_NE(row->serverName, nullptr);
        EXPECT_STREQ(row->serverClass, "LayoutGeneric");
        EXPECT_STREQ(row->serverName, expected.name);
        EXPECT_NE(row->activationFunction, nullptr);
        ASSERT_NE(row->tags, nullptr);
        EXPECT_EQ(row->tags[0].code, 0x00000409u);
        EXPECT_STREQ(row->tags[0].text, expected.fullLabel);
        EXPECT_EQ(row->tags[1].code, 0x00010409u);
        EXPECT_STREQ(row->tags[1].text, expected.shortLabel);
        EXPECT_EQ(row->tags[2].text, nullptr);
        EXPECT_EQ(row->tags[2].code, 0u);
        ++row;
    }
    // After the five rows comes an all-null row. This is the terminator that `server()` stops on.
    EXPECT_EQ(row->serverClass, nullptr);
    EXPECT_EQ(row->serverName, nullptr);
    EXPECT_EQ(row->activationFunction, nullptr);
    EXPECT_EQ(row->tags, nullptr);
}

#if UINTPTR_MAX == 0xffffffffu
// The 32-bit host knows nothing of our structs: it walks 32-bit words.
TEST_F(LoadedModule, ThirtyTwoBitHostReadsTheRecordsAsPlainWords) {
    // `words` reads memory as 32-bit words, and `pointer` widens a word back to an address. The
    // widening is only sound because this test is compiled only where pointers are 32 bits wide.
    auto words = [](const void *at) { return static_cast<const std::uint32_t *>(at); };
    auto pointer = [](std::uint32_t word) { return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(word)); };
    auto text = [&](std::uint32_t word) { return static_cast<const char *>(pointer(word)); };

    // Word layout of the descriptor: three values, then the startup and shutdown functions, then
    // the server table at word 5.
    const std::uint32_t *record = words(descriptor);
    EXPECT_EQ(record[0], 0x04121994u);
    EXPECT_EQ(record[1], 3u);
    EXPECT_EQ(record[2], 0x00000300u);
    EXPECT_NE(record[3], 0u);
    EXPECT_NE(record[4], 0u);
    ASSERT_NE(record[5], 0u);

    // Each server row is four words (class, name, activation, tags), hence `table += 4`. Each tag
    // is two words with the text first and the code second.
    const std::uint32_t *table = words(pointer(record[5]));
    for (const ServerRow &expected : serverRows) {
        SCOPED_TRACE(expected.name);
        ASSERT_NE(table[0], 0u);
        EXPECT_STREQ(text(table[0]), "LayoutGeneric");
        EXPECT_STREQ(text(table[1]), expected.name);
        EXPECT_NE(table[2], 0u);
        ASSERT_NE(table[3], 0u);
        const std::uint32_t *tags = words(pointer(table[3]));
        EXPECT_STREQ(text(tags[0]), expected.fullLabel);
        EXPECT_EQ(tags[1], 0x00000409u);
        EXPECT_STREQ(text(tags[2]), expected.shortLabel);
        EXPECT_EQ(tags[3], 0x00010409u);
        EXPECT_EQ(tags[4], 0u);
        EXPECT_EQ(tags[5], 0u);
        table += 4;
    }
    // The terminating row is four zero words.
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0u);
    EXPECT_EQ(table[2], 0u);
    EXPECT_EQ(table[3], 0u);
}
#endif

// The default argument `layoutGenericVersion` is left out of this list. Each version that is
// listed must return 1 before the host is touched at all.
TEST_F(LoadedModule, AnyInterfaceVersionButTwoReturnsOneWithoutAHostCall) {
    for (const ServerRow &row : serverRows)
        for (int version : {1, 3, 0, -2}) {
            SCOPED_TRACE(std::string(row.name) + " version " + std::to_string(version));
            SimHost host;
            ItemId object = host.addObject("O");
            host.addBone(object, "B", nullptr, 0);
            host.select({object});
            // Clearing the records after the scene is built leaves only what the activation itself
            // does in the counters, lookups, log and messages.
            host.clearRecords();
            EXPECT_EQ(activate(host, row.name, version), 1);
            EXPECT_EQ(host.hostCalls, 0);
            EXPECT_TRUE(host.lookups.empty());
            EXPECT_TRUE(host.log.empty());
            EXPECT_TRUE(host.messages.empty());
        }
}

// With nothing selected every command stops with a message in its own name.
TEST_F(LoadedModule, EachServerRunsItsOwnCommand) {
    // The object exists but nothing is selected. Each command must return 0, report the rejection
    // in its own name and log no command lines.
    for (const ServerRow &row : serverRows) {
        SCOPED_TRACE(row.name);
        SimHost host;
        host.addObject("O");
        EXPECT_EQ(activate(host, row.name), 0);
        EXPECT_EQ(host.errors(), (Lines{row.rejection}));
        EXPECT_TRUE(host.log.empty());
    }
}

// A small rig: object O with bones B1 (inactive) and B2 (active), and an
// object P with an inactive bone C1 that is never in scope.
struct Rig {
    ItemId object, b1, b2, otherBone;
};

// B1 is added with a null parent and 0 and counts as inactive, B2 is a child of B1 left active,
// and bone C1 of P sits outside the selection. The selection is made as B2, B1 so the tests can
// see it come back in that order rather than sorted.
Rig twoBonesSelected(SimHost &host) {
    Rig rig{};
    rig.object = host.addObject("O");
    rig.b1 = host.addBone(rig.object, "B1", nullptr, 0);
    rig.b2 = host.addBone(rig.object, "B2", rig.b1);
    ItemId other = host.addObject("P");
    rig.otherBone = host.addBone(other, "C1", nullptr, 0);
    host.select({rig.b2, rig.b1});
    host.clearRecords();
    return rig;
}

TEST_F(LoadedModule, TheBoneCommandsChangeTheirBonesAndGiveTheSelectionBack) {
    struct Case {
        const char *name;
        bool b1Active, b2Active;
    };
    // Activate must leave both selected bones active, and Deactivate both inactive. C1 stays
    // inactive either way.
    for (const Case &row : {Case{"Ozrin_ActivateBones", true, true}, Case{"Ozrin_DeactivateBones", false, false}}) {
        SCOPED_TRACE(row.name);
        SimHost host;
        Rig rig = twoBonesSelected(host);
        EXPECT_EQ(activate(host, row.name), 0);
        EXPECT_EQ((host.item(rig.b1).flags & boneFlagActive) != 0, row.b1Active);
        EXPECT_EQ((host.item(rig.b2).flags & boneFlagActive) != 0, row.b2Active);
        EXPECT_EQ(host.item(rig.otherBone).flags & boneFlagActive, 0u);
        // The selection comes back in its original order, B2 before B1.
        EXPECT_EQ(host.selected(), (std::vector<ItemId>{rig.b2, rig.b1}));
        EXPECT_TRUE(host.rejectedLines().empty());
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(LoadedModule, TheHierarchyCommandsRecordTheirBonesAfterTheConfirmation) {
    struct Case {
        const char *name;
        // A pointer to member picks which counter each command should raise, so one loop body
        // checks both commands.
        int SimItem::*records;
    };
    for (const Case &row :
         {Case{"Ozrin_RecordBonePivots", &SimItem::pivotRecords}, Case{"Ozrin_RestBones", &SimItem::restRecords}}) {
        SCOPED_TRACE(row.name);
        SimHost host;
        Rig rig = twoBonesSelected(host);
        // An answer of 1 accepts the yes/no confirmation. Exactly one such message is expected.
        host.defaultAnswer = 1;
        EXPECT_EQ(activate(host, row.name), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].kind, "yesNo");
        EXPECT_EQ(host.item(rig.b1).*row.records, 1);
        EXPECT_EQ(host.item(rig.b2).*row.records, 1);
        EXPECT_EQ(host.item(rig.otherBone).*row.records, 0);
        // B1's two counters add up to 1, which shows each command raised only its own counter.
        EXPECT_EQ(host.item(rig.b1).pivotRecords + host.item(rig.b1).restRecords, 1);
        EXPECT_EQ(host.selected(), (std::vector<ItemId>{rig.b2, rig.b1}));
    }
}

// Only the weight-map command uses the host's form service, so only it can
// end with 2 on a host that lacks it.
TEST_F(LoadedModule, OnlyTheWeightMapCommandNeedsTheFormService) {
    // The weight-map command is skipped here. The others must return 0 without ever asking for
    // LWXPanel.
    for (const ServerRow &row : serverRows) {
        if (std::strcmp(row.name, "Ozrin_Marrowlink") == 0)
            continue;
        SCOPED_TRACE(row.name);
        SimHost host;
        twoBonesSelected(host);
        host.withheld.insert("LWXPanel");
        host.defaultAnswer = 0;  // decline the confirmation of the hierarchy commands
        EXPECT_EQ(activate(host, row.name), 0);
        EXPECT_FALSE(lookedUp(host, "LWXPanel"));
    }
}

// The selection is checked before the form service is looked up, so an empty selection gives the
// rejection message, not 2.
TEST_F(LoadedModule, WeightMapCommandWithoutTheFormServiceStillChecksTheSelectionFirst) {
    SimHost host;
    host.addObject("O");
    host.withheld.insert("LWXPanel");
    EXPECT_EQ(activate(host, "Ozrin_Marrowlink"), 0);
    EXPECT_EQ(host.errors(), (Lines{"Marrowlink Error: At least one object or bone must be selected"}));
    EXPECT_TRUE(host.log.empty());
}

// With a selection but no form service, the command returns 2 after the lookup, shows nothing,
// sets no weight-map name on any bone and leaves the selection as it was.
TEST_F(LoadedModule, WeightMapCommandWithoutTheFormServiceReturnsTwoAndChangesNothing) {
    SimHost host;
    Rig rig = twoBonesSelected(host);
    host.withheld.insert("LWXPanel");
    EXPECT_EQ(activate(host, "Ozrin_Marrowlink"), 2);
    EXPECT_TRUE(lookedUp(host, "LWXPanel"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.log.empty());
    for (ItemId bone : {rig.b1, rig.b2, rig.otherBone}) {
        EXPECT_EQ(host.item(bone).weightMapNameSets, 0);
        EXPECT_EQ(host.item(bone).weightMapName, "");
    }
    EXPECT_EQ(host.selected(), (std::vector<ItemId>{rig.b2, rig.b1}));
}

}  // namespace
