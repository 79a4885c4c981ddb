// The selection check, the snapshot and the restore.
#include <gtest/gtest.h>

#include <string>

#include "commands/bone_actions.h"
#include "test_support.h"

namespace {

// Tests for the command context: the selection check, the snapshot and the restore, each run
// against a simulated host that records lines, messages and service lookups. validateSelection
// looks only at the first selected item, accepts an object or a bone, and otherwise posts one
// error titled with the command's own name. snapshotSelection copies the selection, in order, into
// a list whose capacity grows in steps of ten. restoreSelection sends the edit-mode line of the
// first selected item and then adds the entries back last to first. runBoneCommand returns
// activationDone whether the command ran, was rejected or lacked a service, and leaves no current
// context behind.
TEST(ValidateSelection, RejectsNothingSelectedWithTheCommandsOwnName) {
    struct Case {
        CommandKind kind;
        const char *message;
    };
    // Each kind puts its own title before "Error:". The scene has an object, but nothing is
    // selected, so the check fails before any line is sent.
    const Case cases[] = {
        {commandWeightMap, "Marrowlink Error: At least one object or bone must be selected"},
        {commandActivate, "Activate Bones Error: At least one object or bone must be selected"},
        {commandDeactivate, "Deactivate Bones Error: At least one object or bone must be selected"},
        {commandRecordPivots, "Record Bone Pivots Error: At least one object or bone must be selected"},
        {commandRest, "Rest Bones Error: At least one object or bone must be selected"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.message);
        SimHost host;
        host.addObject("O1");
        CommandContext context(host.lookup(), host.genericRecord());
        EXPECT_FALSE(context.validateSelection(row.kind));
        // Exactly one message of kind "error", and its second text is the literal string "(null)".
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].kind, "error");
        EXPECT_EQ(host.messages[0].text, row.message);
        EXPECT_EQ(host.messages[0].text2, "(null)");
        EXPECT_TRUE(host.log.empty());
    }
}

TEST(ValidateSelection, OnlyTheFirstSelectedItemDecides) {
    SimHost host;
    ItemId object = host.addObject("O1");
    ItemId bone = host.addBone(object, "B1");
    ItemId light = host.addLight("L1");
    ItemId camera = host.addCamera("C1");
    struct Case {
        std::vector<ItemId> selection;
        bool accepted;
        int type;
    };
    // A light or a camera first is rejected even with a bone or an object after it. An object or a
    // bone first is accepted even with another type after it.
    const Case cases[] = {
        {{light, bone}, false, itemLight},
        {{camera, object}, false, itemCamera},
        {{object, light}, true, itemObject},
        {{bone, camera}, true, itemBone},
    };
    for (const Case &row : cases) {
        host.select(row.selection);
        // Records are cleared for each row, so the error count below covers this row alone.
        host.clearRecords();
        CommandContext context(host.lookup(), host.genericRecord());
        EXPECT_EQ(context.selectionType, row.type);
        EXPECT_EQ(context.validateSelection(commandActivate), row.accepted);
        EXPECT_EQ(host.errors().size(), row.accepted ? 0u : 1u);
        if (row.accepted) {
            context.snapshotSelection();
            // The snapshot keeps the second entry whatever its type, so the count is 2 with the
            // light or the camera included.
            ASSERT_EQ(context.selection.count, 2u);
            EXPECT_EQ(context.selection.items[0], row.selection[0]);
            EXPECT_EQ(context.selection.items[1], row.selection[1]);
        }
    }
}

TEST(RunBoneCommand, ARejectedSelectionSendsNothingAndReturnsZero) {
    SimHost host;
    ItemId light = host.addLight("L1");
    // Both an empty selection and a light alone are rejected.
    for (std::vector<ItemId> selection : {std::vector<ItemId>{}, std::vector<ItemId>{light}}) {
        host.select(selection);
        host.clearRecords();
        EXPECT_EQ(runBoneCommand(host.genericRecord(), host.lookup(), commandActivate), activationDone);
        EXPECT_EQ(host.errors(), (Lines{"Activate Bones Error: At least one object or bone must be selected"}));
        EXPECT_TRUE(host.log.empty());
        // Even on rejection the context is no longer registered once the command returns.
        EXPECT_EQ(currentContext, nullptr);
    }
}

TEST(SnapshotSelection, TwentyFiveItemsGrowTheListInStepsOfTenAndComeBackInOrder) {
    SimHost host;
    ItemId object = host.addObject("O");
    std::vector<ItemId> bones;
    for (int i = 0; i < 25; ++i)
        bones.push_back(host.addBone(object, "B" + std::to_string(i)));
    // The selection is reversed, which shows that the snapshot follows the selection order and not
    // the order the bones were added.
    std::vector<ItemId> selection(bones.rbegin(), bones.rend());  // not in bone order
    host.select(selection);
    {
        CommandContext context(host.lookup(), host.genericRecord());
        // Capacity starts at 10. Twenty-five entries take it through 20 to 30.
        EXPECT_EQ(context.selection.capacity, 10u);
        ASSERT_TRUE(context.validateSelection(commandActivate));
        context.snapshotSelection();
        EXPECT_EQ(context.selection.count, 25u);
        EXPECT_EQ(context.selection.capacity, 30u);
        EXPECT_EQ(std::vector<ItemId>(context.selection.items, context.selection.items + 25), selection);
        context.restoreSelection();
    }
    // The first selected item is a bone, so the restore opens with "EditBones" and then adds index
    // 24 down to 0.
    Lines expected = {"EditBones"};
    for (int i = 24; i >= 0; --i)
        expected.push_back("AddToSelection " + host.item(selection[static_cast<std::size_t>(i)]).name);
    EXPECT_EQ(host.namedLines(), expected);
    EXPECT_EQ(host.selected(), selection);
}

TEST(RestoreSelection, StartsWithTheEditModeOfTheFirstSelectedItemEvenWhenTheSnapshotIsEmpty) {
    SimHost host;
    ItemId object = host.addObject("O");
    ItemId bone = host.addBone(object, "B");
    for (auto [selection, first] :
         {std::pair{std::vector<ItemId>{object}, "EditObjects"}, std::pair{std::vector<ItemId>{bone}, "EditBones"}}) {
        host.select(selection);
        host.clearRecords();
        CommandContext context(host.lookup(), host.genericRecord());
        // With no snapshot taken, only the edit-mode line of the first selected item goes out.
        context.restoreSelection();  // no snapshot taken
        EXPECT_EQ(host.lines(), (Lines{first}));
    }
}

// The restore adds the items last to first; the selection comes back in order
// on a host that puts each added item at the front of its list, which is the
// order the restore relies on.
TEST(RestoreSelection, ReliesOnAddedItemsGoingToTheFront) {
    // On a prepending host the last-to-first adds rebuild O1, O2, O3. On an appending host the
    // same adds come back reversed.
    for (SimAddOrder order : {SimAddOrder::prepend, SimAddOrder::append}) {
        SimHost host;
        host.addOrder = order;
        ItemId o1 = host.addObject("O1"), o2 = host.addObject("O2"), o3 = host.addObject("O3");
        host.select({o1, o2, o3});
        runBoneCommand(host.genericRecord(), host.lookup(), commandActivate);
        if (order == SimAddOrder::prepend)
            EXPECT_EQ(host.selected(), (std::vector<ItemId>{o1, o2, o3}));
        else
            EXPECT_EQ(host.selected(), (std::vector<ItemId>{o3, o2, o1}));
    }
}

TEST(CommandContext, LooksUpItsServicesInOrderAndLeavesTheFormServiceAlone) {
    SimHost host;
    host.select({host.addObject("O")});
    {
        CommandContext context(host.lookup(), host.genericRecord());
        // The constructor registers the context as current, and leaving the block clears it again.
        EXPECT_EQ(currentContext, &context);
        EXPECT_EQ(context.formService, nullptr);
        EXPECT_EQ(context.formPanel, nullptr);
        EXPECT_EQ(context.status, 0);
    }
    EXPECT_EQ(currentContext, nullptr);
    // Five lookups are made in this fixed order, and the form service is never requested, so
    // formService and formPanel stay null.
    EXPECT_EQ(host.lookups,
              (Lines{"Info Messages 2", "LW Interface Info 2", "LW Item Info 3", "LW Bone Info 2", "LWPanelServices"}));
}

// A host without one of the services a command needs: no line, no crash, and
// a message naming the service when the message service is there.
TEST(RunBoneCommand, MissingServicesStopTheCommandWithAMessage) {
    // Each of the four services is withheld in turn, for both activate and deactivate.
    for (const char *service : {messageServiceName, interfaceInfoName, itemInfoName, boneInfoName})
        for (CommandKind kind : {commandActivate, commandDeactivate}) {
            SCOPED_TRACE(service);
            SimHost host;
            ItemId object = host.addObject("O");
            host.addBone(object, "B", nullptr, 0);
            host.select({object});
            host.withheld.insert(service);
            EXPECT_EQ(runBoneCommand(host.genericRecord(), host.lookup(), kind), activationDone);
            if (std::string(service) == messageServiceName) {
                // Without the message service the command still runs and sends lines, but no
                // message is recorded.
                EXPECT_FALSE(host.log.empty());  // errors would go unseen, but the command can run
                EXPECT_TRUE(host.messages.empty());
            } else {
                // Any other missing service stops the command before its first line, with one
                // error that names that service.
                EXPECT_TRUE(host.log.empty());
                ASSERT_EQ(host.errors().size(), 1u);
                EXPECT_NE(host.errors()[0].find(service), std::string::npos) << host.errors()[0];
            }
        }
    SimHost host;
    host.select({host.addObject("O")});
    LayoutGeneric noEvaluator = *host.genericRecord();
    // A copy of the generic record with its evaluator cleared yields one error. A null lookup
    // function still returns activationDone.
    noEvaluator.evaluator = nullptr;
    EXPECT_EQ(runBoneCommand(&noEvaluator, host.lookup(), commandActivate), activationDone);
    EXPECT_EQ(host.errors().size(), 1u);
    EXPECT_EQ(runBoneCommand(host.genericRecord(), nullptr, commandActivate), activationDone);
}

}  // namespace
