/*
 * Checks TreeMasterStore, which keeps coded tree masters such as regions, categories and
 * departments, each in its own table. A node's code is its parent's code followed by its own
 * segment. The store's save runs check first, so refusals arrive in a fixed order. A segment stays
 * fixed once its node has children or is named by another table. Edits write only the fields that
 * differ from what was read, so changes another workstation made meanwhile to other fields
 * survive.
 */
#include "masterdata/master_texts.h"
#include "masterdata/tree_master_store.h"
#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

using masterdata::TreeMasterStore;
namespace texts = masterdata::texts;
namespace tree = masterdata::tree;

class TreeMaster : public testsupport::AccountTest
{
protected:
    // Builds a fresh store on each call; the region table is shared through the connection.
    TreeMasterStore regions() { return TreeMasterStore(conn(), masterdata::regionMaster()); }

    // Adds a node under `parentCode` ('' for the top) and returns its id.
    int add(TreeMasterStore &store, const QString &parentCode, const QString &segment,
            const QString &name)
    {
        // Finds the parent's id by scanning every node for the given code; with an empty code the
        // parent is left at its default.
        TreeMasterStore::Save s;
        if (!parentCode.isEmpty()) {
            for (const tree::Node &n : store.nodes()) {
                if (n.code == parentCode)
                    s.parent = n.id;
            }
        }
        // The prefix is the parent's full code, so the new node's code is prefix plus segment.
        s.prefix = parentCode;
        s.segment = segment;
        s.name = name;
        const auto r = store.save(s);
        // Any refusal fails the calling test and prints its message, so callers can rely on the
        // returned id.
        EXPECT_FALSE(r.refusal) << (r.refusal ? r.refusal->message.toStdString() : "");
        return r.id;
    }
};

TEST_F(TreeMaster, NodesKeepParentAndCodePrefixTogether)
{
    auto store = regions();
    const int top = add(store, {}, QStringLiteral("01"), QStringLiteral("华东"));
    const int child = add(store, QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("上海"));
    add(store, QStringLiteral("0102"), QStringLiteral("A1"), QStringLiteral("浦东"));

    const auto nodes = store.nodes();
    ASSERT_EQ(nodes.size(), 3);
    // Traced: segments "01", "02" and "A1" give the codes "01", "0102" and "0102A1", each node
    // pointing at the one before.
    EXPECT_EQ(nodes[0].parent, tree::NoParent);
    EXPECT_EQ(nodes[1].id, child);
    EXPECT_EQ(nodes[1].parent, top);
    EXPECT_EQ(nodes[1].code, QStringLiteral("0102"));
    EXPECT_EQ(nodes[2].code, QStringLiteral("0102A1"));
    EXPECT_EQ(nodes[2].parent, child);
}

TEST_F(TreeMaster, EditorChecksRunInTheirOrder)
{
    auto store = regions();
    add(store, {}, QStringLiteral("01"), QStringLiteral("华东"));
    add(store, QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("上海"));
    add(store, QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("江苏"));
    // Each row states which message and which field the check should report. When a row breaks
    // several rules, the first in the order segment length, name, taken code wins.
    const struct
    {
        bool isNew;
        const char *prefix;
        const char *start;
        const char *segment;
        const char *name;
        QString message;
        const char *field;
    } cases[] = {
        {true, "01", "", "1", "", texts::SegmentLength, "segment"},
        {true, "01", "", "1 ", "浙江", texts::SegmentLength, "segment"},
        {true, "01", "", "123", "浙江", texts::SegmentLength, "segment"},
        {true, "01", "", "04", " ", texts::TreeNameMissing, "name"},
        {true, "01", "", "02", "浙江", texts::TreeCodeTaken, "segment"},
        {true, "01", "", "04", "浙江", {}, ""},
        {true, "", "", "02", "华北", {}, ""},
        // renaming a node without touching its segment passes
        {false, "01", "02", "02", "上海市", {}, ""},
        // a leaf moved onto a sibling's segment fails
        {false, "01", "03", "02", "江苏", texts::TreeCodeTaken, "segment"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.segment);
        TreeMasterStore::Save s;
        s.isNew = c.isNew;
        s.prefix = QString::fromLatin1(c.prefix);
        s.startSegment = QString::fromLatin1(c.start);
        s.segment = QString::fromLatin1(c.segment);
        s.name = QString::fromUtf8(c.name);
        // check refuses without saving, so the nodes added above stay the same for every case.
        const auto refusal = store.check(s);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal);
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, c.message);
            EXPECT_EQ(refusal->field, QString::fromLatin1(c.field));
        }
    }
}

TEST_F(TreeMaster, SegmentOfASummaryOrUsedNodeStays)
{
    auto store = regions();
    add(store, {}, QStringLiteral("01"), QStringLiteral("华东"));
    const int mid = add(store, QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("上海"));
    const int leaf = add(store, QStringLiteral("0102"), QStringLiteral("01"), QStringLiteral("浦东"));

    // 0102 has a child, so its segment may not change; its leaf 010201 is still free.
    EXPECT_FALSE(store.segmentEditable(QStringLiteral("0102")));
    EXPECT_TRUE(store.segmentEditable(QStringLiteral("010201")));

    // A changed segment of the summary node is not taken.
    TreeMasterStore::Save s;
    s.isNew = false;
    s.id = mid;
    s.prefix = QStringLiteral("01");
    s.startSegment = QStringLiteral("02");
    s.startName = QStringLiteral("上海");
    s.segment = QStringLiteral("09");
    s.name = QStringLiteral("上海市");
    // The save is not refused: the new name is written while the changed segment is dropped.
    const auto r = store.save(s);
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(store.node(mid)->code, QStringLiteral("0102"));
    EXPECT_EQ(store.node(mid)->name, QStringLiteral("上海市"));

    // A region that a partner names keeps its code too.
    conn().execute(QStringLiteral("insert into wldwbm (dwbm, dwmc, dq) values ('CT00001', "
                                  "'甲', '010201')"));
    // A wldwbm row whose dq holds the leaf's code marks that region as in use.
    EXPECT_TRUE(store.isInUse(QStringLiteral("010201")));
    EXPECT_FALSE(store.segmentEditable(QStringLiteral("010201")));
    s.id = leaf;
    s.prefix = QStringLiteral("0102");
    s.startSegment = QStringLiteral("01");
    s.startName = QStringLiteral("浦东");
    s.segment = QStringLiteral("05");
    s.name = QStringLiteral("浦东新区");
    // Same as for the summary node: only the name is written.
    ASSERT_FALSE(store.save(s).refusal);
    EXPECT_EQ(store.node(leaf)->code, QStringLiteral("010201"));
    EXPECT_EQ(store.node(leaf)->name, QStringLiteral("浦东新区"));
}

TEST_F(TreeMaster, LeafSegmentChangesWhileUnused)
{
    auto store = regions();
    add(store, {}, QStringLiteral("01"), QStringLiteral("华东"));
    const int leaf = add(store, QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("上海"));
    TreeMasterStore::Save s;
    s.isNew = false;
    s.id = leaf;
    s.prefix = QStringLiteral("01");
    s.startSegment = QStringLiteral("02");
    s.startName = QStringLiteral("上海");
    s.segment = QStringLiteral("07");
    s.name = QStringLiteral("上海");
    // An unused leaf with no children gets its segment changed, and so its full code.
    ASSERT_FALSE(store.save(s).refusal);
    EXPECT_EQ(store.node(leaf)->code, QStringLiteral("0107"));
}

TEST_F(TreeMaster, DescendantsAreFoundByLiteralPrefix)
{
    auto store = regions();
    // With a pattern-matching prefix search, "0_" would match "01" and "0102" and "%1" would match
    // codes ending in 1.
    add(store, {}, QStringLiteral("0_"), QStringLiteral("下划线"));
    add(store, {}, QStringLiteral("01"), QStringLiteral("华东"));
    add(store, QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("上海"));
    add(store, {}, QStringLiteral("%1"), QStringLiteral("百分"));

    EXPECT_TRUE(store.hasDescendants(QStringLiteral("01")));
    EXPECT_FALSE(store.hasDescendants(QStringLiteral("0102")));
    // "_" and "%" in a code are no wildcards: "0_" and "%1" have no children.
    EXPECT_FALSE(store.hasDescendants(QStringLiteral("0_")));
    EXPECT_FALSE(store.hasDescendants(QStringLiteral("%1")));
}

TEST_F(TreeMaster, DeleteRefusedWhileInUse)
{
    auto categories = TreeMasterStore(conn(), masterdata::categoryMaster());
    const int used = add(categories, {}, QStringLiteral("01"), QStringLiteral("五金"));
    const int free = add(categories, {}, QStringLiteral("02"), QStringLiteral("电器"));
    conn().execute(QStringLiteral("insert into spbm (spbm, spmc, fl) values ('SP00001', "
                                  "'螺丝', '01')"));

    // A spbm row whose fl holds "01" keeps that category from being removed; the refused remove
    // leaves the node in place.
    EXPECT_FALSE(categories.remove(used));
    EXPECT_TRUE(categories.node(used));
    EXPECT_TRUE(categories.remove(free));
    EXPECT_FALSE(categories.node(free));
}

TEST_F(TreeMaster, FamiliesAreSeparateTables)
{
    auto departments = TreeMasterStore(conn(), masterdata::departmentMaster());
    add(departments, {}, QStringLiteral("01"), QStringLiteral("销售部"));
    auto store = regions();
    EXPECT_TRUE(store.nodes().isEmpty());
    // The aggregate fills the Save fields in order: isNew, id, parent, prefix, startSegment,
    // segment, name, then the rest. "01" is taken only in the department table, so the region
    // check passes.
    EXPECT_FALSE(store.check({true, 0, tree::NoParent, {}, {}, QStringLiteral("01"),
                              QStringLiteral("华东"), {}}));
    // A prindx row with bmbm "01" counts as use of department "01" and not of region "01".
    conn().execute(QStringLiteral("insert into prindx (id, djlx, bmbm) values (1, 4, '01')"));
    EXPECT_TRUE(departments.isInUse(QStringLiteral("01")));
    EXPECT_FALSE(store.isInUse(QStringLiteral("01")));
}

// An edit of a node writes what its operator changed while the node still holds what
// was read: a change another workstation made meanwhile to another column stays, one
// made to a changed column refuses the save.
TEST_F(TreeMaster, AnEditKeepsWhatAnotherWorkstationChangedMeanwhile)
{
    auto store = regions();
    const int id = add(store, {}, QStringLiteral("01"), QStringLiteral("华东"));
    const auto other = accountSet().openAnother();
    // Changes the name behind the store's back, while the save below still has "华东" as startName.
    other->execute(QStringLiteral("update dqbm set dqmc = '华东区' where ID = ?"), {id});

    TreeMasterStore::Save s;
    s.isNew = false;
    s.id = id;
    s.startSegment = QStringLiteral("01");
    s.startName = QStringLiteral("华东");
    s.segment = QStringLiteral("01");
    s.name = QStringLiteral("华东");
    s.note = QStringLiteral("沪苏浙");
    // Only the note differs from what was read, so it is written and the other name stays.
    EXPECT_EQ(store.save(s).written, core::RowWrite::Written);
    s.startNote = s.note;
    s.name = QStringLiteral("华东地区");
    // The name differs from startName and the stored name "华东区" no longer equals startName, so
    // this save is refused as changed meanwhile.
    EXPECT_EQ(store.save(s).written, core::RowWrite::ChangedMeanwhile);

    const tree::Node now = *store.node(id);
    EXPECT_EQ(now.name, QStringLiteral("华东区"));
    EXPECT_EQ(now.note, QStringLiteral("沪苏浙"));
}

} // namespace
