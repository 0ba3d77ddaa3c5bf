#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One row of cust as the tree needs it.
struct CustomerRow
{
    int psid = 0;
    int fatherId = 0;
    QString name;
};

// A customer in the tree. The root is a node of its own (psid 0) that is never shown.
class CustomerNode
{
public:
    int psid() const { return m_psid; }
    const QString &name() const { return m_name; }
    CustomerNode *parent() const { return m_parent; }
    // Position among the siblings.
    int row() const { return m_row; }
    int childCount() const { return int(m_children.size()); }
    CustomerNode *child(int row) const { return m_children[std::size_t(row)].get(); }
    bool isRoot() const { return m_parent == nullptr; }

private:
    friend class CustomerForest;
    int m_psid = 0;
    QString m_name;
    CustomerNode *m_parent = nullptr;
    int m_row = 0;
    std::vector<std::unique_ptr<CustomerNode>> m_children;
};

// The customers arranged as the panel shows them. Nodes are reached by psid; the order of
// siblings is the order the panel shows, which the panel's own operations change in place
// (a new customer comes last, a moved one first) until the next build.
class CustomerForest
{
public:
    enum class Match
    {
        First, // the find box of most hosts
        Last,  // the production window's: every match is selected in turn, the last one stays
    };

    CustomerForest();
    CustomerForest(const CustomerForest &) = delete;
    CustomerForest &operator=(const CustomerForest &) = delete;

    // Children keep the order of `rows`. A customer whose parent is missing, or whose fatherids
    // run in a loop, would be unreachable from the top; it is shown at top level instead, so
    // that no customer disappears from the tree.
    void build(const QList<CustomerRow> &rows);
    void clear();

    CustomerNode *root() const { return m_root.get(); }
    CustomerNode *node(int psid) const { return m_index.value(psid, nullptr); }
    int size() const { return int(m_index.size()); }

    CustomerNode *append(CustomerNode *parent, int psid, const QString &name);
    void rename(CustomerNode *node, const QString &name);
    // Removes the node with its subtree.
    void remove(CustomerNode *node);
    // Makes `node`, with its subtree in order, the first child of `parent`. Refused (false)
    // when `parent` is the node itself or lies below it.
    bool moveToFront(CustomerNode *node, CustomerNode *parent);

    // True when `node` is `ancestor` or lies below it.
    static bool within(const CustomerNode *node, const CustomerNode *ancestor);
    // From the first top-level customer, the first child again and again down to a leaf;
    // nullptr for an empty tree.
    CustomerNode *firstLeaf() const;
    // The first (or last) customer in display order, parents before children, whose name
    // contains `text` exactly as typed. An empty text matches nothing.
    CustomerNode *find(const QString &text, Match match = Match::First) const;

private:
    CustomerNode *attach(CustomerNode *parent, int position, std::unique_ptr<CustomerNode> node);
    std::unique_ptr<CustomerNode> detach(CustomerNode *node);
    void unindex(const CustomerNode *node);
    static void renumber(CustomerNode *parent, int from);

    std::unique_ptr<CustomerNode> m_root;
    QHash<int, CustomerNode *> m_index;
};
