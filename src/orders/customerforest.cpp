/*
 * Keeps the customers in memory as a tree under a hidden root, built from flat psid, fatherId and
 * name rows. Each node owns its children through unique_ptr, and m_index maps psid to node for
 * lookup. build places the rows in three passes: rows under fatherId 0, then rows whose parent row
 * is missing, then members of fatherid loops. attach and detach keep every child's m_row equal to
 * its position, and append, remove and moveToFront go through them while keeping the index in
 * step. find walks the tree in display order with an explicit stack.
 */
#include "orders/customerforest.h"

#include <QSet>

CustomerForest::CustomerForest() : m_root(std::make_unique<CustomerNode>()) {}

void CustomerForest::clear()
{
    m_root = std::make_unique<CustomerNode>();
    m_index.clear();
}

void CustomerForest::build(const QList<CustomerRow> &rows)
{
    clear();
    m_index.reserve(rows.size());
    QHash<int, QList<int>> childrenOf; // fatherid -> positions in rows
    QHash<int, int> position;          // psid -> position in rows
    for (int i = 0; i < rows.size(); ++i) {
        // With duplicate psids, position keeps the last such row, and the index keeps the node
        // that was appended last.
        position.insert(rows[i].psid, i);
        childrenOf[rows[i].fatherId].append(i);
    }
    // Each row is placed at most once; this also stops a loop of fatherids from growing forever.
    std::vector<bool> placed(std::size_t(rows.size()), false);

    // Depth first without recursion: a long chain of sub-customers must not exhaust the stack.
    auto grow = [&](CustomerNode *parent, int first) {
        struct Step
        {
            CustomerNode *parent;
            int at;
        };
        std::vector<Step> stack{{parent, first}};
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            // A row can be pushed twice when two rows share a psid and both look up the same
            // children; its second pop is skipped.
            if (placed[std::size_t(step.at)])
                continue;
            placed[std::size_t(step.at)] = true;
            const CustomerRow &row = rows[step.at];
            CustomerNode *node = append(step.parent, row.psid, row.name);
            const QList<int> kids = childrenOf.value(row.psid);
            // Pushed in reverse so the first child pops first: kids [3,5,7] go on as 7,5,3, and 3
            // is placed first, keeping the order of rows.
            for (auto it = kids.crbegin(); it != kids.crend(); ++it)
                if (!placed[std::size_t(*it)])
                    stack.push_back({node, *it});
        }
    };

    for (int at : childrenOf.value(0))
        grow(m_root.get(), at);
    // Second pass: a row whose fatherId names no row, say 42 with no psid 42, goes to top level
    // together with its subtree.
    for (int i = 0; i < rows.size(); ++i)
        if (!placed[std::size_t(i)] && !position.contains(rows[i].fatherId))
            grow(m_root.get(), i);
    // What is left hangs in a loop of fatherids: follow the parents until one repeats, and
    // show that member of the loop at top level.
    for (int i = 0; i < rows.size(); ++i) {
        if (placed[std::size_t(i)])
            continue;
        QSet<int> seen;
        int at = i;
        while (!seen.contains(at)) {
            seen.insert(at);
            // -1 when the father is no row. For example, if A's father is B and B's father is A,
            // the walk from A goes A, B, A and stops, so A is shown at top level with B below it.
            const int next = position.value(rows[at].fatherId, -1);
            if (next < 0 || placed[std::size_t(next)])
                break;
            at = next;
        }
        grow(m_root.get(), at);
    }
}

CustomerNode *CustomerForest::attach(CustomerNode *parent, int position, std::unique_ptr<CustomerNode> node)
{
    CustomerNode *raw = node.get();
    // Renumbering from the insert position shifts every later sibling: inserting at 0 among three
    // children renumbers rows 0 to 3.
    raw->m_parent = parent;
    parent->m_children.insert(parent->m_children.begin() + position, std::move(node));
    renumber(parent, position);
    return raw;
}

std::unique_ptr<CustomerNode> CustomerForest::detach(CustomerNode *node)
{
    CustomerNode *parent = node->m_parent;
    const int row = node->m_row;
    // m_row must be current to find the owning slot; the node must not be the root, which has no
    // parent.
    std::unique_ptr<CustomerNode> owned = std::move(parent->m_children[std::size_t(row)]);
    parent->m_children.erase(parent->m_children.begin() + row);
    renumber(parent, row);
    // The subtree stays whole and keeps its index entries; moveToFront reattaches it, and remove
    // unindexes it first.
    owned->m_parent = nullptr;
    return owned;
}

void CustomerForest::renumber(CustomerNode *parent, int from)
{
    for (int i = from; i < parent->childCount(); ++i)
        parent->m_children[std::size_t(i)]->m_row = i;
}

CustomerNode *CustomerForest::append(CustomerNode *parent, int psid, const QString &name)
{
    auto node = std::make_unique<CustomerNode>();
    node->m_psid = psid;
    node->m_name = name;
    CustomerNode *raw = attach(parent, parent->childCount(), std::move(node));
    m_index.insert(psid, raw);
    return raw;
}

void CustomerForest::rename(CustomerNode *node, const QString &name)
{
    node->m_name = name;
}

void CustomerForest::unindex(const CustomerNode *node)
{
    std::vector<const CustomerNode *> stack{node};
    while (!stack.empty()) {
        const CustomerNode *n = stack.back();
        stack.pop_back();
        m_index.remove(n->m_psid);
        for (const auto &child : n->m_children)
            stack.push_back(child.get());
    }
}

void CustomerForest::remove(CustomerNode *node)
{
    // Unindex first: the unique_ptr that detach returns is dropped here, which destroys the whole
    // subtree.
    unindex(node);
    detach(node);
}

bool CustomerForest::moveToFront(CustomerNode *node, CustomerNode *parent)
{
    // Attaching the node below itself would detach the subtree that holds its new parent.
    if (within(parent, node))
        return false;
    attach(parent, 0, detach(node));
    return true;
}

bool CustomerForest::within(const CustomerNode *node, const CustomerNode *ancestor)
{
    for (const CustomerNode *n = node; n; n = n->m_parent)
        if (n == ancestor)
            return true;
    return false;
}

CustomerNode *CustomerForest::firstLeaf() const
{
    if (m_root->m_children.empty())
        return nullptr;
    CustomerNode *node = m_root->child(0);
    while (node->childCount() > 0)
        node = node->child(0);
    return node;
}

CustomerNode *CustomerForest::find(const QString &text, Match match) const
{
    if (text.isEmpty())
        return nullptr;
    CustomerNode *found = nullptr;
    std::vector<CustomerNode *> stack;
    // Reversed pushes make the pops run in display order, parents before children; for Match::Last
    // every later match replaces the one found before.
    for (auto it = m_root->m_children.crbegin(); it != m_root->m_children.crend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        CustomerNode *node = stack.back();
        stack.pop_back();
        if (node->m_name.contains(text, Qt::CaseSensitive)) {
            found = node;
            if (match == Match::First)
                return found;
        }
        for (auto it = node->m_children.crbegin(); it != node->m_children.crend(); ++it)
            stack.push_back(it->get());
    }
    return found;
}
