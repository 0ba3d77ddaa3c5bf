/*
 * Tests the customer hierarchy at two levels. CustomerForest builds an in-memory tree from rows of
 * psid, fatherId and name with no database. Its children keep the order of the rows, and customers
 * whose parent chain never reaches the top are shown at top level. find, moveToFront, append and
 * remove must keep each node's row and parent links right. CustomerTreeStore, run on each engine,
 * adds, renames, removes and moves customers in cust, carries renames into the working list
 * cust_sp and decides moves and removals from what is stored. shape turns a tree into text so
 * tests can compare it.
 */
#include "orders/customerforest.h"
#include "orders/customertree.h"
#include "support/builders.h"
#include "support/testdb.h"

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// The tree as text: each node's name, its children in brackets.
QString shape(const CustomerNode *node)
{
    QStringList parts;
    for (int i = 0; i < node->childCount(); ++i) {
        const CustomerNode *child = node->child(i);
        // Each child must know its own index and its parent; a mismatch is reported in the text
        // instead of the tree.
        if (child->row() != i || child->parent() != node)
            return QStringLiteral("broken links at ") + child->name();
        // A child that has children is followed by its subtree in brackets, e.g. A(A1 A2).
        parts << child->name() +
                     (child->childCount() ? QLatin1Char('(') + shape(child) + QLatin1Char(')') : QString());
    }
    return parts.join(QLatin1Char(' '));
}

// ---- the forest, without a database ----

TEST(CustomerForest, BuildsChildrenInRowOrderToAnyDepth)
{
    CustomerForest f;
    // Rows are psid, fatherId, name. B comes before A because its row comes first, and A2 before
    // A1 likewise; psid order plays no part.
    f.build({{5, 0, k("B")},
             {1, 0, k("A")},
             {7, 1, k("A2")},
             {3, 1, k("A1")},
             {9, 3, k("A1x")},
             {4, 9, k("A1xy")}});
    EXPECT_EQ(shape(f.root()).toStdString(), k("B A(A2 A1(A1x(A1xy)))").toStdString());
    EXPECT_EQ(f.size(), 6);
    // node() looks customers up by psid: A1x (9) hangs under A1 (3).
    EXPECT_EQ(f.node(9)->parent()->psid(), 3);
}

TEST(CustomerForest, UnreachableCustomersAreShownAtTopLevel)
{
    CustomerForest f;
    // 2 has a deleted parent; 3 and 4 point at each other, 5 hangs below the loop; 6 is its own parent.
    f.build(
        {{1, 0, k("A")}, {5, 3, k("E")}, {2, 99, k("B")}, {3, 4, k("C")}, {4, 3, k("D")}, {6, 6, k("F")}});
    EXPECT_EQ(f.size(), 6);
    // B's parent 99 is absent, so B is top level. Of the loop, C is shown at top level with E and
    // then D below it. F is its own parent and is top level. All six customers stay in the tree.
    EXPECT_EQ(shape(f.root()).toStdString(), k("A B C(E D) F").toStdString());
}

TEST(CustomerForest, DeepChainBuildsWithoutRecursion)
{
    QList<CustomerRow> rows;
    // A chain 100000 levels deep: each customer is the child of the one before, so the only leaf
    // is 100000.
    for (int i = 1; i <= 100000; ++i)
        rows.append({i, i - 1, QString::number(i)});
    CustomerForest f;
    f.build(rows);
    EXPECT_EQ(f.firstLeaf()->psid(), 100000);
    // The first caption in display order that contains 99999 is 99999 itself.
    EXPECT_EQ(f.find(k("99999"))->psid(), 99999);
}

TEST(CustomerForest, FirstLeafFollowsFirstChildren)
{
    CustomerForest f;
    // An empty forest has no leaf.
    EXPECT_EQ(f.firstLeaf(), nullptr);
    f.build({{1, 0, k("A")}, {2, 0, k("B")}, {3, 1, k("A1")}, {4, 1, k("A2")}, {5, 3, k("A1a")}});
    // Following first children from the top gives A, A1, A1a (5).
    EXPECT_EQ(f.firstLeaf()->psid(), 5);
    // build replaces the earlier tree; B is now the first top-level row and has no children, so it
    // is the first leaf.
    f.build({{2, 0, k("B")}, {1, 0, k("A")}, {3, 1, k("A1")}});
    EXPECT_EQ(f.firstLeaf()->psid(), 2);
}

TEST(CustomerForest, FindWalksInDisplayOrder)
{
    CustomerForest f;
    // Display order: 华东集团, 杭州华联, 华联超市, 上海分店, 新华书店.
    f.build({{1, 0, k("华东集团")},
             {2, 0, k("新华书店")},
             {3, 1, k("杭州华联")},
             {4, 3, k("华联超市")},
             {5, 1, k("上海分店")}});
    struct Case
    {
        QString text;
        int first;
        int last;
    };
    // find matches captions that contain the text, walking parents before children and siblings in
    // row order; Match::Last returns the last such caption.
    const Case cases[] = {
        {k("华"), 1, 2},           // first a parent, last a later top-level customer
        {k("华联"), 3, 4},         // parent before its child
        {k("分店"), 5, 5},         // a later sibling
        {k("书"), 2, 2},           // one match
        {k("华联 "), 0, 0},        // no trimming
        {k(""), 0, 0},             // empty matches nothing
        {k("ABC"), 0, 0},          // no such caption
        {k("杭州华联超市"), 0, 0}, // a caption must contain the whole text
    };
    for (const Case &c : cases) {
        const CustomerNode *first = f.find(c.text);
        const CustomerNode *last = f.find(c.text, CustomerForest::Match::Last);
        EXPECT_EQ(first ? first->psid() : 0, c.first) << c.text.toStdString();
        EXPECT_EQ(last ? last->psid() : 0, c.last) << c.text.toStdString();
    }
}

TEST(CustomerForest, FindIsCaseSensitive)
{
    CustomerForest f;
    // Matching is exact in case: ABC finds only the upper-case caption and Abc finds none.
    f.build({{1, 0, k("abc Signs")}, {2, 0, k("ABC SIGNS")}});
    EXPECT_EQ(f.find(k("ABC"))->psid(), 2);
    EXPECT_EQ(f.find(k("abc"))->psid(), 1);
    EXPECT_EQ(f.find(k("Abc")), nullptr);
}

TEST(CustomerForest, MoveKeepsSubtreeOrderAndRefusesOwnSubtree)
{
    CustomerForest f;
    f.build(
        {{1, 0, k("A")}, {2, 1, k("A1")}, {3, 1, k("A2")}, {4, 1, k("A3")}, {5, 0, k("B")}, {6, 5, k("B1")}});
    // Moving a node onto itself or below its own child is refused and leaves the tree as it was.
    EXPECT_FALSE(f.moveToFront(f.node(1), f.node(1)));
    EXPECT_FALSE(f.moveToFront(f.node(1), f.node(3)));
    EXPECT_EQ(shape(f.root()).toStdString(), k("A(A1 A2 A3) B(B1)").toStdString());

    // moveToFront puts the node first among the target's children and takes its subtree along: A
    // with its three children goes under B1.
    EXPECT_TRUE(f.moveToFront(f.node(1), f.node(6)));
    EXPECT_EQ(shape(f.root()).toStdString(), k("B(B1(A(A1 A2 A3)))").toStdString());
    // Within the same parent it only reorders: A3 comes first.
    EXPECT_TRUE(f.moveToFront(f.node(4), f.node(1)));
    EXPECT_EQ(shape(f.root()).toStdString(), k("B(B1(A(A3 A1 A2)))").toStdString());
    // within(x, y) holds when x lies in y's subtree: A1 is now below B, but not the reverse.
    EXPECT_TRUE(CustomerForest::within(f.node(2), f.node(5)));
    EXPECT_FALSE(CustomerForest::within(f.node(5), f.node(2)));
}

TEST(CustomerForest, AppendAndRemoveKeepIndexAndRows)
{
    CustomerForest f;
    f.build({{1, 0, k("A")}, {2, 1, k("A1")}, {3, 2, k("A1a")}, {4, 0, k("B")}});
    f.append(f.node(1), 10, k("A2"));
    // Removing A1 also drops A1a (3) from the index, and A2 moves up to row 0.
    f.remove(f.node(2));
    EXPECT_EQ(shape(f.root()).toStdString(), k("A(A2) B").toStdString());
    EXPECT_EQ(f.node(2), nullptr);
    EXPECT_EQ(f.node(3), nullptr);
    // A, A2 and B are left.
    EXPECT_EQ(f.size(), 3);
    EXPECT_EQ(f.node(10)->row(), 0);
}

TEST(CustomerTreeStore, CleanNameCutsToColumnWidthThenTrims)
{
    EXPECT_EQ(CustomerTreeStore::cleanName(k("  宏达广告  ")), QStringLiteral("宏达广告"));
    EXPECT_EQ(CustomerTreeStore::cleanName(k("   ")), QString());
    EXPECT_EQ(CustomerTreeStore::cleanName(QString(300, QLatin1Char('x'))).size(), 250);
    // Cut before trim: 249 x, two spaces and y make 252 characters; cut to 250 they end in a
    // space, which the trim removes, leaving 249.
    EXPECT_EQ(CustomerTreeStore::cleanName(QString(249, QLatin1Char('x')) + k("  y")).size(), 249);
    // The search text is trimmed and wrapped in % for a contains match with LIKE.
    EXPECT_EQ(CustomerTreeStore::findPattern(k(" 宏达 ")), QStringLiteral("%宏达%"));
}

// ---- the store, on both engines ----

class CustomerTreeStoreTest : public EngineTest
{
protected:
    CustomerTreeStore store() { return CustomerTreeStore(db()); }

    QString nameOf(int psid)
    {
        return db().scalar(k("SELECT 客户名称 FROM cust WHERE psid = :id"), {{k("id"), psid}}).toString();
    }
    QVariant fatherOf(int psid)
    {
        return db().scalar(k("SELECT fatherid FROM cust WHERE psid = :id"), {{k("id"), psid}});
    }
    int count(const QString &sql, const QVariantMap &params = {}) { return db().scalar(sql, params).toInt(); }
    // Adds a working-list row with the given psid, which may be a null int or 0; rename and remove
    // treat both as no psid.
    void workingRow(const QVariant &psid, const QString &name, const QString &item)
    {
        WorkingItemBuilder(db()).customerId(psid).customer(name).name(item).insert();
    }
    QString workingOwner(const QString &item)
    {
        return db().scalar(k("SELECT 客户名称 FROM cust_sp WHERE 名称 = :i"), {{k("i"), item}}).toString();
    }
};

TEST_P(CustomerTreeStoreTest, LoadsTheWholeTreeInOneGo)
{
    auto s = store();
    // An empty table loads as an empty list.
    EXPECT_TRUE(s.loadAll().isEmpty());
    const int a = s.add(0, k("华东集团"));
    const int a1 = s.add(a, k("杭州分公司"));
    const int b = s.add(0, k("新华书店"));
    const int a1x = s.add(a1, k("西湖门店"));
    // Rows come back in the order the customers were added here, and build turns them straight
    // into the tree.
    const QList<CustomerRow> rows = s.loadAll();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].psid, a);
    EXPECT_EQ(rows[3].fatherId, a1);
    EXPECT_EQ(rows[3].psid, a1x);
    CustomerForest f;
    f.build(rows);
    EXPECT_EQ(shape(f.root()).toStdString(), k("华东集团(杭州分公司(西湖门店)) 新华书店").toStdString());
    EXPECT_NE(b, 0);
}

TEST_P(CustomerTreeStoreTest, CustomerWithoutFatherIdIsTopLevel)
{
    // Inserted directly without a fatherid, it loads with fatherId 0, i.e. at top level.
    db().exec(k("INSERT INTO cust (客户名称) VALUES ('老客户')"));
    const QList<CustomerRow> rows = store().loadAll();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].fatherId, 0);
}

TEST_P(CustomerTreeStoreTest, AddStoresCleanNameAndParentAllowsDuplicates)
{
    auto s = store();
    // The name is trimmed before it is stored, and a second customer of the same name, even as a
    // child, is allowed.
    const int a = s.add(0, k("  宏达广告 "));
    const int sub = s.add(a, k("宏达广告"));
    EXPECT_GT(sub, a);
    EXPECT_EQ(nameOf(a), k("宏达广告"));
    EXPECT_EQ(nameOf(sub), k("宏达广告"));
    EXPECT_EQ(fatherOf(a).toInt(), 0);
    EXPECT_EQ(fatherOf(sub).toInt(), a);
    // A blank name stores nothing and returns 0.
    EXPECT_EQ(s.add(0, k("   ")), 0);
    // Quotes and a semicolon are stored exactly as typed.
    const int quoted = s.add(0, k("O'Neil \"标牌\"; DROP TABLE cust"));
    EXPECT_EQ(nameOf(quoted), k("O'Neil \"标牌\"; DROP TABLE cust"));
    // A name at the column width fits on both engines.
    const int wide = s.add(0, QString(300, QChar(0x5B57)));
    EXPECT_EQ(nameOf(wide).size(), 250);
    // a, sub, the quoted customer and the wide customer; the blank one was not stored.
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM cust")), 4);
}

TEST_P(CustomerTreeStoreTest, AddUnderAVanishedParentStoresNothing)
{
    auto s = store();
    const int a = s.add(0, k("A"));
    // The parent row is deleted behind the store; add checks the stored parent and refuses.
    db().exec(k("DELETE FROM cust WHERE psid = :id"), {{k("id"), a}});
    EXPECT_EQ(s.add(a, k("A1")), 0);
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM cust")), 0);
}

TEST_P(CustomerTreeStoreTest, RenameChangesCustAndWorkingListButNotHistory)
{
    auto s = store();
    const int a = s.add(0, k("宏达广告"));
    const int other = s.add(0, k("宏达广告")); // a namesake
    const int c = s.add(0, k("明星影楼"));
    workingRow(a, k("宏达广告"), k("own"));
    workingRow(other, k("宏达广告"), k("namesake's"));
    workingRow(c, k("明星影楼"), k("other customer's"));
    // An order, a receipt and a cp row under the old name, which a rename must leave as they are.
    OrderBuilder(db()).number("0001").customer("宏达广告").insert();
    ReceiptBuilder(db()).customer("宏达广告").insert();
    db().exec(k("INSERT INTO cp (客户名称) VALUES ('宏达广告')"));

    // Rename goes by psid: only a's cust row and working rows change, not the namesake's.
    EXPECT_TRUE(s.rename(a, k("  宏达广告传媒 ")));
    EXPECT_EQ(nameOf(a), k("宏达广告传媒"));
    EXPECT_EQ(nameOf(other), k("宏达广告"));
    EXPECT_EQ(workingOwner(k("own")), k("宏达广告传媒"));
    EXPECT_EQ(workingOwner(k("namesake's")), k("宏达广告"));
    EXPECT_EQ(workingOwner(k("other customer's")), k("明星影楼"));
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM shd WHERE 客户名称 = '宏达广告'")), 1);
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM ywsk WHERE 客户名称 = '宏达广告'")), 1);
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM cp WHERE 客户名称 = '宏达广告'")), 1);

    // A blank new name is refused and the stored name stays; an unknown psid returns false.
    EXPECT_FALSE(s.rename(a, k("  ")));
    EXPECT_EQ(nameOf(a), k("宏达广告传媒"));
    EXPECT_FALSE(s.rename(9999, k("无此客户")));
}

TEST_P(CustomerTreeStoreTest, RenameTakesAlongRowsWithoutPsidOnlyWhenTheNameIsUnambiguous)
{
    auto s = store();
    const int a = s.add(0, k("老王标牌"));
    // Working rows with a null or 0 psid follow the rename when only one customer has that name.
    workingRow(QVariant(QMetaType(QMetaType::Int)), k("老王标牌"), k("legacy null"));
    workingRow(0, k("老王标牌"), k("legacy zero"));
    EXPECT_TRUE(s.rename(a, k("王氏标牌")));
    EXPECT_EQ(workingOwner(k("legacy null")), k("王氏标牌"));
    EXPECT_EQ(workingOwner(k("legacy zero")), k("王氏标牌"));

    // Two customers of one name: a row without psid belongs to neither alone and stays.
    const int b = s.add(0, k("同名"));
    s.add(0, k("同名"));
    workingRow(QVariant(QMetaType(QMetaType::Int)), k("同名"), k("shared"));
    EXPECT_TRUE(s.rename(b, k("改名")));
    // The shared row keeps 同名 although b was renamed.
    EXPECT_EQ(workingOwner(k("shared")), k("同名"));
}

TEST_P(CustomerTreeStoreTest, DeleteChecksAndWhatItRemoves)
{
    auto s = store();
    const int parent = s.add(0, k("集团"));
    const int child = s.add(parent, k("分店"));
    const int listed = s.add(0, k("有清单"));
    const int legacy = s.add(0, k("旧清单"));
    const int plain = s.add(0, k("空客户"));
    workingRow(listed, k("有清单"), k("item"));
    workingRow(QVariant(QMetaType(QMetaType::Int)), k("旧清单"), k("legacy"));
    OrderBuilder(db()).number("0001").customer("空客户").insert();
    ReceiptBuilder(db()).customer("空客户").insert();

    using R = CustomerTreeStore::Removal;
    // Removal is refused while the customer has sub-customers or working rows; a row with a null
    // psid counts when its name matches.
    EXPECT_EQ(s.remove(parent), R::HasSubCustomers);
    EXPECT_EQ(s.remove(listed), R::HasWorkingList);
    EXPECT_EQ(s.remove(legacy), R::HasWorkingList);
    // The refusals deleted nothing.
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM cust")), 5);
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM cust_sp")), 2);

    // Orders and receipts don't block removal and stay under the old name.
    EXPECT_EQ(s.remove(plain), R::Deleted);
    EXPECT_TRUE(nameOf(plain).isEmpty());
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM shd WHERE 客户名称 = '空客户'")), 1);
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM ywsk WHERE 客户名称 = '空客户'")), 1);

    // Once its child is gone the parent can be removed; the customers with working lists remain.
    EXPECT_EQ(s.remove(child), R::Deleted);
    EXPECT_EQ(s.remove(parent), R::Deleted);
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM cust")), 2);
}

TEST_P(CustomerTreeStoreTest, NamesakeWorkingListDoesNotBlockDelete)
{
    auto s = store();
    const int a = s.add(0, k("同名"));
    const int b = s.add(0, k("同名"));
    workingRow(b, k("同名"), k("b's"));
    workingRow(QVariant(QMetaType(QMetaType::Int)), k("同名"), k("shared"));
    // With two customers named 同名, neither b's row nor the shared row without psid blocks a's
    // removal, and both rows stay; b is blocked by its own row.
    EXPECT_EQ(s.remove(a), CustomerTreeStore::Removal::Deleted);
    EXPECT_EQ(count(k("SELECT COUNT(*) FROM cust_sp")), 2);
    EXPECT_EQ(s.remove(b), CustomerTreeStore::Removal::HasWorkingList);
}

TEST_P(CustomerTreeStoreTest, MoveRefusesOwnSubtreeAndStoresLegalMoves)
{
    auto s = store();
    const int a = s.add(0, k("A"));
    const int a1 = s.add(a, k("A1"));
    const int a1x = s.add(a1, k("A1x"));
    const int b = s.add(0, k("B"));

    using M = CustomerTreeStore::Move;
    struct Case
    {
        int psid;
        int target;
        M outcome;
        int storedFather;
    };
    // The cases run in order on one tree, each seeing the earlier moves. Up to case 6 nothing
    // moves. Case 7 puts A1 under B and case 8 puts A under A1x, so case 9, A1 under A, would
    // enter A1's own subtree. Case 10 moves A back to the top, leaving A and B(A1(A1x)).
    const Case cases[] = {
        {a, a, M::IntoOwnSubtree, 0},   {a, a1, M::IntoOwnSubtree, 0},
        {a, a1x, M::IntoOwnSubtree, 0}, {a1, a1x, M::IntoOwnSubtree, a},
        {a, 9999, M::Missing, 0},       {9999, a, M::Missing, 0},
        {a1, b, M::Moved, b},           {a, a1x, M::Moved, a1x},
        {a1, a, M::IntoOwnSubtree, b},  {a, 0, M::Moved, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(s.move(c.psid, c.target), c.outcome) << c.psid << " -> " << c.target;
        // psid 9999 has no row to check.
        if (c.psid != 9999) {
            EXPECT_EQ(fatherOf(c.psid).toInt(), c.storedFather) << c.psid << " -> " << c.target;
        }
    }
    CustomerForest f;
    f.build(s.loadAll());
    EXPECT_EQ(shape(f.root()).toStdString(), k("A B(A1(A1x))").toStdString());
}

TEST_P(CustomerTreeStoreTest, MoveSeesTheStoredTreeNotAStaleView)
{
    auto s = store();
    const int a = s.add(0, k("A"));
    const int b = s.add(0, k("B"));
    // Another workstation moved B under A meanwhile; this one still shows both at top level.
    auto other = m_test->reopen();
    CustomerTreeStore(*other).move(b, a);
    // The store reads the stored tree, where A is now B's parent, so A under B is refused and A
    // stays at the top.
    EXPECT_EQ(s.move(a, b), CustomerTreeStore::Move::IntoOwnSubtree);
    EXPECT_EQ(fatherOf(a).toInt(), 0);
}

TEST_P(CustomerTreeStoreTest, MoveBelowACustomerInAStoredLoopStillEnds)
{
    auto s = store();
    const int a = s.add(0, k("A"));
    const int b = s.add(0, k("B"));
    const int c = s.add(0, k("C"));
    // After both updates A and B point at each other, a loop with no way to the top.
    db().exec(k("UPDATE cust SET fatherid = :b WHERE psid = :a"), {{k("a"), a}, {k("b"), b}});
    db().exec(k("UPDATE cust SET fatherid = :a WHERE psid = :b"), {{k("a"), a}, {k("b"), b}});
    // Moving C under A must still end and succeed, even though following A's parents never reaches
    // the top.
    EXPECT_EQ(s.move(c, a), CustomerTreeStore::Move::Moved);
    EXPECT_EQ(fatherOf(c).toInt(), a);
}

INSTANTIATE_ENGINES(CustomerTreeStoreTest);

} // namespace
