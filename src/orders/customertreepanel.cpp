/*
 * Shows a find box, a tree view and up to four command buttons over a CustomerTreeModel, which
 * wraps a CustomerForest. Each edit (add, rename, delete, drag move) writes through
 * CustomerTreeStore inside m_ctx.attempt first, then applies the same change to the model in place
 * and emits a signal. When the store finds that the stored tree differs from the one shown, the
 * panel shows kStale and reloads everything. The host decides which commands exist, and reload()
 * must run before the tree shows anything.
 */
#include "orders/customertreepanel.h"

#include "app/appcontext.h"
#include "orders/customerforest.h"
#include "orders/customertree.h"
#include "ui/uiservices.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kMimeType = QStringLiteral("application/x-signshop-customer");
const QString kStale = QStringLiteral("客户资料已被其他用户修改，客户列表已重新读取。");

// Gives 0 for missing data, a foreign format or a payload that is not a number; the callers then
// find no node for that psid.
int psidFromMime(const QMimeData *data)
{
    if (!data || !data->hasFormat(kMimeType))
        return 0;
    return data->data(kMimeType).toInt();
}

// Drags a node and lets the model do the whole move on drop: the base class would remove the
// dragged rows afterwards, which this model has already moved.
class CustomerTreeView : public QTreeView
{
public:
    using QTreeView::QTreeView;

protected:
    // Only the current index is dragged, with a picture of its row. The base implementation is not
    // called, so nothing is removed after exec returns.
    void startDrag(Qt::DropActions) override
    {
        const QModelIndex index = currentIndex();
        if (!index.isValid())
            return;
        QMimeData *data = model()->mimeData({index});
        if (!data)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(viewport()->grab(visualRect(index)));
        drag->exec(Qt::MoveAction);
    }
};

} // namespace

// The forest as a Qt model: one column, the name under DisplayRole and the psid under
// PsidRole. A drop asks the panel to store the move first.
class CustomerTreeModel : public QAbstractItemModel
{
public:
    explicit CustomerTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

    // Set by the panel; it returns true only when the move was stored and applied to the model.
    std::function<bool(int psid, int targetPsid)> moveRequested;

    const CustomerForest &forest() const { return m_forest; }

    void rebuild(const QList<CustomerRow> &rows)
    {
        beginResetModel();
        m_forest.build(rows);
        endResetModel();
    }

    QModelIndex indexOf(const CustomerNode *node) const
    {
        if (!node || node->isRoot())
            return {};
        // The index carries the node itself, and its row is m_row, which attach and detach keep
        // current.
        return createIndex(node->row(), 0, const_cast<CustomerNode *>(node));
    }

    // The root for an invalid index.
    CustomerNode *nodeAt(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<CustomerNode *>(index.internalPointer()) : m_forest.root();
    }

    QModelIndex append(CustomerNode *parent, int psid, const QString &name)
    {
        const int row = parent->childCount();
        // begin and end bracket the forest change so that attached views update; the forest always
        // appends last, so the row is childCount.
        beginInsertRows(indexOf(parent), row, row);
        CustomerNode *node = m_forest.append(parent, psid, name);
        endInsertRows();
        return indexOf(node);
    }

    void rename(CustomerNode *node, const QString &name)
    {
        m_forest.rename(node, name);
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index);
    }

    void remove(CustomerNode *node)
    {
        // Parent and row are read before the forest frees the node.
        beginRemoveRows(indexOf(node->parent()), node->row(), node->row());
        m_forest.remove(node);
        endRemoveRows();
    }

    bool moveToFront(CustomerNode *node, CustomerNode *parent)
    {
        if (CustomerForest::within(parent, node))
            return false;
        // beginMoveRows refuses to move a row onto its own place (row 0 under the same parent), so
        // that case counts as already done.
        if (node->parent() == parent && node->row() == 0)
            return true;
        // Both indexes are taken before the forest changes.
        beginMoveRows(indexOf(node->parent()), node->row(), node->row(), indexOf(parent), 0);
        m_forest.moveToFront(node, parent);
        endMoveRows();
        return true;
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (!hasIndex(row, column, parent))
            return {};
        // hasIndex checks the row and column against rowCount and columnCount.
        return createIndex(row, column, nodeAt(parent)->child(row));
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return {};
        return indexOf(nodeAt(child)->parent());
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Only column 0 has children.
        return parent.column() > 0 ? 0 : nodeAt(parent)->childCount();
    }

    int columnCount(const QModelIndex & = {}) const override { return 1; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const CustomerNode *node = nodeAt(index);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole: // a long name is cut off in a narrow panel
            return node->name();
        case CustomerTreePanel::PsidRole:
            return node->psid();
        default:
            return {};
        }
    }

    // The empty area below the nodes takes no drop: a customer is always moved onto another.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }

    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {kMimeType}; }

    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        if (indexes.isEmpty() || !indexes.first().isValid())
            return nullptr;
        auto *data = new QMimeData;
        // The payload is the psid as decimal text.
        data->setData(kMimeType, QByteArray::number(nodeAt(indexes.first())->psid()));
        return data;
    }

    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override
    {
        Q_UNUSED(column);
        // A row other than -1 means a drop between rows, and an invalid parent means the empty
        // area; only a drop onto a node counts.
        if (action != Qt::MoveAction || row != -1 || !parent.isValid())
            return false;
        const CustomerNode *dragged = m_forest.node(psidFromMime(data));
        // A node cannot be dropped onto itself or onto its own subtree.
        return dragged && !CustomerForest::within(nodeAt(parent), dragged);
    }

    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override
    {
        if (!canDropMimeData(data, action, row, column, parent) || !moveRequested)
            return false;
        // The model does not move anything here; the panel stores the move and then applies it
        // through moveToFront.
        return moveRequested(psidFromMime(data), nodeAt(parent)->psid());
    }

private:
    CustomerForest m_forest;
};

CustomerTreePanel::CustomerTreePanel(AppContext &ctx, CustomerTreeHost host, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_host(host)
{
    buildUi();
    // Only order intake and the customer register can add and rename, and only the register can
    // delete.
    const bool editing = host == CustomerTreeHost::OrderIntake || host == CustomerTreeHost::CustomerRegister;
    setCommandAvailable(CustomerCommand::NewCustomer, editing);
    setCommandAvailable(CustomerCommand::SubCustomer, editing);
    setCommandAvailable(CustomerCommand::Rename, editing);
    setCommandAvailable(CustomerCommand::Delete, host == CustomerTreeHost::CustomerRegister);
}

CustomerTreePanel::~CustomerTreePanel() = default;

CustomerTreePanel::Texts CustomerTreePanel::textsFor(CustomerTreeHost host, CustomerCommand command)
{
    // Each text carries the button caption, the prompt's caption and the prompt's label; Delete
    // has a caption only.
    const bool reg = host == CustomerTreeHost::CustomerRegister;
    switch (command) {
    case CustomerCommand::NewCustomer:
        return reg ? Texts{QStringLiteral("新建客户&T"), QStringLiteral("新增同级"),
                           QStringLiteral("请输入同级名称：  ")}
                   : Texts{QStringLiteral("&F新建客户"), QStringLiteral("新增同级客户"),
                           QStringLiteral("请输入同级客户名称：")};
    case CustomerCommand::SubCustomer:
        return reg ? Texts{QStringLiteral("下级客户&N"), QStringLiteral("新增次级"),
                           QStringLiteral("请输入次级名称：  ")}
                   : Texts{QStringLiteral("&N下级客户"), QStringLiteral("新增下级客户"),
                           QStringLiteral("请输入下级客户名称：")};
    case CustomerCommand::Rename:
        return reg ? Texts{QStringLiteral("客户改名&C"), QStringLiteral("修改"),
                           QStringLiteral("请输入新的名称： ")}
                   : Texts{QStringLiteral("&R客户改名"), QStringLiteral("修改客户名称"),
                           QStringLiteral("请输入新的客户名称： ")};
    case CustomerCommand::Delete:
        break;
    }
    return {QStringLiteral("删除客户&D"), {}, {}};
}

void CustomerTreePanel::buildUi()
{
    m_model = new CustomerTreeModel(this);
    m_model->moveRequested = [this](int psid, int target) { return moveCustomer(psid, target); };

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("Lnode"));
    auto *findLabel = new QLabel(QStringLiteral("查找客户："), this);
    findLabel->setObjectName(QStringLiteral("findLabel"));
    findLabel->setBuddy(m_find);
    // Every change of the find text searches again.
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString &text) { find(text); });
    // The filter turns Enter or Down in the find box into a move to the tree.
    m_find->installEventFilter(this);

    m_tree = new CustomerTreeView(this);
    const bool production = m_host == CustomerTreeHost::Production || m_host == CustomerTreeHost::Receipts;
    m_tree->setObjectName(production ? QStringLiteral("trvz") : QStringLiteral("trv"));
    m_tree->setAccessibleName(QStringLiteral("客户"));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    // Drops land on a node, never between two: the target becomes the parent.
    m_tree->setDragDropOverwriteMode(true);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    // While a drag hovers over a collapsed node, it opens after 600 ms.
    m_tree->setAutoExpandDelay(600);
    // The command actions added below make up the tree's context menu.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The chosen customer stays marked while the user works in the host's other controls.
    QPalette palette = m_tree->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_tree->setPalette(palette);
    m_tree->installEventFilter(this);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); });
    connect(m_tree, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit customerChosen(index.data(PsidRole).toInt(), index.data().toString());
    });

    // The arrays and the loop's cast CustomerCommand(i) rely on the commands being numbered 0 to 3
    // in this same order.
    static const char *const names[] = {"newCustomerBtn", "subCustomerBtn", "renameCustomerBtn",
                                        "deleteCustomerBtn"};
    const std::array<void (CustomerTreePanel::*)(), 4> handlers{
        &CustomerTreePanel::newCustomer, &CustomerTreePanel::newSubCustomer,
        &CustomerTreePanel::renameCustomer, &CustomerTreePanel::deleteCustomer};
    const std::array<QKeySequence, 4> keys{QKeySequence(), QKeySequence(), QKeySequence(Qt::Key_F2),
                                           QKeySequence(QKeySequence::Delete)};
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const QString caption = textsFor(m_host, CustomerCommand(i)).caption;
        m_buttons[i] = new QPushButton(caption, this);
        m_buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, handlers[i]);
        m_actions[i] = new QAction(caption, m_tree);
        m_actions[i]->setShortcut(keys[i]);
        // F2 and Delete act only while the tree has focus, so Delete in the find box still edits
        // its text.
        m_actions[i]->setShortcutContext(Qt::WidgetShortcut);
        connect(m_actions[i], &QAction::triggered, this, handlers[i]);
        m_tree->addAction(m_actions[i]);
    }

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find, 1);
    m_buttonGrid = new QGridLayout;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(findRow);
    layout->addWidget(m_tree, 1);
    layout->addLayout(m_buttonGrid);
    setTabOrder(m_find, m_tree);
}

void CustomerTreePanel::layoutButtons()
{
    // Every button is taken out, then the available ones are laid out two per row: with Delete
    // unavailable, the other three go to (0,0), (0,1) and (1,0).
    for (QPushButton *b : m_buttons)
        m_buttonGrid->removeWidget(b);
    int placed = 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (!m_available[i])
            continue;
        m_buttonGrid->addWidget(m_buttons[i], placed / 2, placed % 2);
        ++placed;
    }
}

void CustomerTreePanel::setCommandAvailable(CustomerCommand command, bool available)
{
    const std::size_t i = index(command);
    m_available[i] = available;
    // A hidden command also leaves the context menu.
    m_buttons[i]->setVisible(available);
    m_actions[i]->setVisible(available);
    layoutButtons();
    updateCommands();
}

bool CustomerTreePanel::isCommandAvailable(CustomerCommand command) const
{
    return m_available[index(command)];
}

void CustomerTreePanel::updateCommands()
{
    // psid 0 means no current item, so Rename and Delete are disabled.
    const bool selected = currentPsid() != 0;
    for (CustomerCommand c : {CustomerCommand::Rename, CustomerCommand::Delete}) {
        m_buttons[index(c)]->setEnabled(selected);
        m_actions[index(c)]->setEnabled(selected);
    }
}

void CustomerTreePanel::reload()
{
    QList<CustomerRow> rows;
    // If loading fails, rows stays empty and the tree is cleared.
    m_ctx.attempt(this, [&] { rows = CustomerTreeStore(m_ctx.db()).loadAll(); });
    // m_quiet keeps the reset and the selection from emitting customerChanged; a single emission
    // follows at the end.
    m_quiet = true;
    m_model->rebuild(rows);
    m_tree->setFocus();
    select(m_model->indexOf(m_model->forest().firstLeaf()));
    m_quiet = false;
    updateCommands();
    emit customerChanged(currentPsid(), currentName());
}

int CustomerTreePanel::currentPsid() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? current.data(PsidRole).toInt() : 0;
}

QString CustomerTreePanel::currentName() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? current.data().toString() : QString();
}

bool CustomerTreePanel::selectCustomer(int psid)
{
    const CustomerNode *node = m_model->forest().node(psid);
    if (!node)
        return false;
    select(m_model->indexOf(node));
    return true;
}

void CustomerTreePanel::select(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Ancestors are expanded so that the selected node can be seen.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        m_tree->expand(p);
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(index);
}

void CustomerTreePanel::onCurrentChanged(const QModelIndex &current)
{
    updateCommands();
    if (!m_quiet)
        emit customerChanged(current.isValid() ? current.data(PsidRole).toInt() : 0,
                             current.isValid() ? current.data().toString() : QString());
}

bool CustomerTreePanel::find(const QString &text)
{
    // The Production host selects the last match, every other host the first.
    const auto match =
        m_host == CustomerTreeHost::Production ? CustomerForest::Match::Last : CustomerForest::Match::First;
    const CustomerNode *node = m_model->forest().find(text, match);
    if (!node)
        return false;
    // The find box keeps the focus, so the next character typed still goes into it.
    select(m_model->indexOf(node));
    emit findMatched(text);
    return true;
}

void CustomerTreePanel::newCustomer()
{
    addCustomer(false);
}

void CustomerTreePanel::newSubCustomer()
{
    addCustomer(true);
}

void CustomerTreePanel::addCustomer(bool asChild)
{
    const CustomerCommand command = asChild ? CustomerCommand::SubCustomer : CustomerCommand::NewCustomer;
    if (!isCommandAvailable(command))
        return;
    const Texts texts = textsFor(m_host, command);
    const std::optional<QString> answer = m_ctx.ui().prompt(this, texts.promptCaption, texts.promptLabel, {});
    if (!answer)
        return;
    const QString name = CustomerTreeStore::cleanName(*answer);
    if (name.isEmpty())
        return;
    // With nothing selected, the new customer goes to top level; otherwise it becomes the selected
    // customer's child or its sibling.
    CustomerNode *selected =
        m_tree->currentIndex().isValid() ? m_model->nodeAt(m_tree->currentIndex()) : nullptr;
    CustomerNode *parent = m_model->forest().root();
    if (selected)
        parent = asChild ? selected : selected->parent();

    int psid = 0;
    if (!m_ctx.attempt(this, [&] { psid = CustomerTreeStore(m_ctx.db()).add(parent->psid(), name); }))
        return;
    // The name is already known not to be empty, so 0 here means the parent is no longer stored.
    if (psid == 0) {
        m_ctx.ui().message(this, kStale);
        reload();
        return;
    }
    // Appended last, as the forest does, and selected.
    select(m_model->append(parent, psid, name));
    emit customerAdded(psid, name);
}

void CustomerTreePanel::renameCustomer()
{
    if (!isCommandAvailable(CustomerCommand::Rename) || !m_tree->currentIndex().isValid())
        return;
    CustomerNode *node = m_model->nodeAt(m_tree->currentIndex());
    const Texts texts = textsFor(m_host, CustomerCommand::Rename);
    const std::optional<QString> answer = m_ctx.ui().prompt(this, texts.promptCaption, texts.promptLabel, {});
    if (!answer)
        return;
    const QString name = CustomerTreeStore::cleanName(*answer);
    if (name.isEmpty())
        return;
    const int psid = node->psid();
    bool stored = false;
    if (!m_ctx.attempt(this, [&] { stored = CustomerTreeStore(m_ctx.db()).rename(psid, name); }))
        return;
    if (!stored) {
        m_ctx.ui().message(this, kStale);
        reload();
        return;
    }
    // The old name is read before the model changes, for the signal.
    const QString oldName = node->name();
    m_model->rename(node, name);
    emit customerRenamed(psid, oldName, name);
}

void CustomerTreePanel::deleteCustomer()
{
    if (!isCommandAvailable(CustomerCommand::Delete) || !m_tree->currentIndex().isValid())
        return;
    CustomerNode *node = m_model->nodeAt(m_tree->currentIndex());
    if (!m_ctx.ui().ask(this, QStringLiteral("是否删除客户或下级客户资料？"), QStringLiteral("提示")))
        return;
    const int psid = node->psid();
    // Stays at this value if the attempt fails, and the function returns before reading it.
    auto removal = CustomerTreeStore::Removal::HasSubCustomers;
    if (!m_ctx.attempt(this, [&] { removal = CustomerTreeStore(m_ctx.db()).remove(psid); }))
        return;
    switch (removal) {
    case CustomerTreeStore::Removal::HasSubCustomers:
        m_ctx.ui().message(this, QStringLiteral("该类别下有子类别,不能删除该类别"),
                           QStringLiteral("提示信息"), MessageIcon::Warning);
        return;
    case CustomerTreeStore::Removal::HasWorkingList:
        m_ctx.ui().message(this, QStringLiteral("该类别下有商品资料,不能删除该类别"),
                           QStringLiteral("提示信息"), MessageIcon::Warning);
        return;
    case CustomerTreeStore::Removal::Deleted:
        break;
    }
    m_model->remove(node);
    emit customerDeleted(psid);
}

bool CustomerTreePanel::moveCustomer(int psid, int targetPsid)
{
    CustomerNode *node = m_model->forest().node(psid);
    CustomerNode *target = m_model->forest().node(targetPsid);
    // The drop carries only a psid, so both nodes are looked up again and the subtree check is
    // repeated.
    if (!node || !target || CustomerForest::within(target, node))
        return false;
    auto outcome = CustomerTreeStore::Move::Missing;
    if (!m_ctx.attempt(this, [&] { outcome = CustomerTreeStore(m_ctx.db()).move(psid, targetPsid); }))
        return false;
    if (outcome != CustomerTreeStore::Move::Moved) {
        // The stored tree differs from the one shown; rebuild it once the drop is over.
        m_ctx.ui().message(this, kStale);
        QMetaObject::invokeMethod(this, &CustomerTreePanel::reload, Qt::QueuedConnection);
        return false;
    }
    // Here it becomes the target's first child; after the next reload, siblings follow psid order
    // again.
    m_model->moveToFront(node, target);
    const QModelIndex targetIndex = m_model->indexOf(target);
    select(targetIndex);
    m_tree->expand(targetIndex);
    emit customerMoved(psid, targetPsid);
    return true;
}

bool CustomerTreePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter or Down in the find box moves the focus to the tree and is consumed.
        if (watched == m_find && (enter || key == Qt::Key_Down)) {
            m_tree->setFocus();
            return true;
        }
        // Enter on a current node chooses it; without a current node the key goes on to the tree.
        if (watched == m_tree && enter && m_tree->currentIndex().isValid()) {
            emit customerChosen(currentPsid(), currentName());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
