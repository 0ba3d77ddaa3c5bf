/*
 * Shows a searchable list of orders with the current order's lines beneath it, a filter panel, and
 * a context menu that changes an order's state or deletes it. Every list query passes through
 * runQuery, which keeps it so that rerun can read it again after a change while keeping the cursor
 * on the same order. Filter fields restart zero-interval single-shot timers, so keystrokes that
 * pile up while a search runs collapse into one query, and the item search and the filters cancel
 * each other's pending run. Moving the current order reloads the lines and emits
 * currentOrderChanged when the number differs. The edit, copy and print buttons only emit signals
 * carrying the current number.
 */
#include "orders/ywjdrecords.h"

#include "app/appcontext.h"
#include "db/database.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"
#include "ui/uiservices.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Title of the warning boxes this page shows.
const QString kInfo = QStringLiteral("信息");
// The key column used to find orders again after a refresh and to read the current order's number.
const QString kNumber = QStringLiteral("送货单号");

// When title is null the GridColumn title is left at its default.
GridColumn column(const char *field, const char *title = nullptr, GridColumn::Footer footer = GridColumn::Footer::None)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    if (title)
        c.title = QString::fromUtf8(title);
    c.footer = footer;
    return c;
}

GridColumn hidden(const char *field, const char *title = nullptr)
{
    GridColumn c = column(field, title);
    c.visible = false;
    return c;
}

// The buddy lets the label's mnemonic move focus to the field, and the field takes the label text
// as its accessible name.
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

} // namespace

// Both grids need the UI services from the context, so they are created in the initializer list.
OrderRecordsPage::OrderRecordsPage(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_orders(new DataGrid(ctx.ui())), m_lines(new DataGrid(ctx.ui())),
      m_smart(new SmartSearch), m_dateFrom(new DateBox), m_dateTo(new DateBox), m_itemSearch(new QLineEdit),
      m_stateMenu(new QMenu(this))
{
    buildOrderGrid();
    buildLineGrid();

    auto *hint = new QLabel(QStringLiteral("按 每栏标题 可以排序"));
    auto *ordersBox = new QWidget;
    auto *ordersLayout = new QVBoxLayout(ordersBox);
    ordersLayout->setContentsMargins(0, 0, 0, 0);
    ordersLayout->addWidget(hint);
    ordersLayout->addWidget(m_orders, 1);

    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(ordersBox);
    split->addWidget(m_lines);
    // The order list gets three parts of the height for every two given to the lines.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildFilterPanel());
    layout->addWidget(split, 1);

    m_stateMenu->setObjectName(QStringLiteral("editztMENU"));
    // Each entry becomes one action that calls setState with that entry; the delete action is
    // added after all of them.
    for (const StateEntry &entry : stateEntries()) {
        const StateEntry *e = &entry;
        connect(m_stateMenu->addAction(entry.caption), &QAction::triggered, this, [this, e] { setState(*e); });
    }
    connect(m_stateMenu->addAction(QStringLiteral("删除   &D")), &QAction::triggered, this,
            &OrderRecordsPage::deleteCurrentOrder);

    // Runs the first query at construction, and the grid's row change that follows loads the
    // lines.
    showAllOrders();
}

namespace {

// Money columns show cents, the footer sums too.
GridColumn money(const char *field, GridColumn::Footer footer, const char *title = nullptr)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    if (title)
        c.title = QString::fromUtf8(title);
    c.footer = footer;
    // Thousands separators and exactly two decimals, for example 1234.5 shows as 1,234.50.
    c.format = QStringLiteral(",0.00");
    return c;
}

} // namespace

void OrderRecordsPage::buildOrderGrid()
{
    using F = GridColumn::Footer;
    GridColumn state = column("状态", "状态", F::Text);
    // The 状态 column's footer holds this label in front of the summed money columns.
    state.footerText = QStringLiteral("合计：");
    QList<GridColumn> columns = {column("日期", "接单日期"), column("交货日期"),        column("送货单号", "业务单号"),
                                 column("客户名称"),         state,                    money("总金额", F::Sum),
                                 money("已收金额", F::Sum), column("签回人员"), column("签回时间"),
                                 column("联系人"),           column("送货地址", "客户地址")};
    for (const char *field : {"付款方式", "发货方式", "联系电话", "开单人员", "业务员", "录入人员", "录入时间",
                              "客户编号", "采购单号", "备注"})
        columns << column(field);
    // Every column is read-only; this page only views orders and changes them through the menu.
    for (GridColumn &c : columns)
        c.readOnly = true;
    m_orders->setObjectName(QStringLiteral("ordersGrid"));
    m_orders->setAccessibleName(QStringLiteral("客户业务记录"));
    m_orders->setColumns(columns);
    m_orders->setReadOnly(true);
    // Years of orders: a search shows its newest matches at once, the count and sums follow.
    m_orders->setTotalsInBackground(true);
    m_orders->setRowColor([](const QSqlRecord &row) -> std::optional<QColor> {
        // States that orderStateColor does not map keep the grid's default row colour.
        const std::optional<unsigned> rgb = orderStateColor(row.value(QStringLiteral("状态")).toString());
        if (!rgb)
            return std::nullopt;
        return QColor::fromRgb(static_cast<QRgb>(*rgb));
    });
    // Any current-row change, including to none after a new query, reloads the lines.
    connect(m_orders, &DataGrid::currentRowChanged, this, [this] { reloadLines(); });

    QTableView *view = m_orders->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        // A right click on a row makes it current first, so the menu acts on the row under the
        // pointer; a click on empty space keeps the current row.
        const QModelIndex at = view->indexAt(pos);
        if (at.isValid())
            m_orders->setCurrentRow(at.row());
        popupStateMenu(view->viewport()->mapToGlobal(pos));
    });
}

void OrderRecordsPage::buildLineGrid()
{
    using F = GridColumn::Footer;
    // The hidden columns are still read but not shown.
    QList<GridColumn> columns = {column("名称", "项目名称"), column("内容"),
                                 column("规格型号", "规格"), column("要求"),
                                 column("数量", nullptr, F::Sum), column("单位"),
                                 money("售价", F::None, "单价"), money("金额", F::Sum),
                                 column("备注"),             hidden("状态"),
                                 hidden("单位数量"),         hidden("散数"),
                                 hidden("散数单位"),         hidden("散数单价"),
                                 hidden("税率", "税率%"),    hidden("含税单价"),
                                 hidden("税额"),             hidden("折扣", "折扣(%)"),
                                 hidden("产地"),             hidden("类别"),
                                 hidden("采购单号"),         hidden("商品编号", "货品编号/条码")};
    for (GridColumn &c : columns) {
        c.readOnly = true;
        // Sized once, on whatever order comes first: room for six-figure prices.
        if (c.field == QStringLiteral("售价") || c.field == QStringLiteral("金额"))
            c.width = m_lines->fontMetrics().horizontalAdvance(QStringLiteral("999,999.00")) + 12;
    }
    m_lines->setObjectName(QStringLiteral("linesGrid"));
    m_lines->setAccessibleName(QStringLiteral("业务单明细"));
    m_lines->setColumns(columns);
    m_lines->setReadOnly(true);
    m_lines->setAlternateRowColor(DataGrid::moneyGreen());
}

QWidget *OrderRecordsPage::buildFilterPanel()
{
    auto *panel = new QWidget;
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);

    m_smart->setObjectName(QStringLiteral("smartSearch"));
    m_dateFrom->setObjectName(QStringLiteral("dateFrom"));
    m_dateTo->setObjectName(QStringLiteral("dateTo"));
    grid->addWidget(buddyLabel(QStringLiteral("智能查询："), m_smart), 0, 0);
    // The smart search spans three grid columns, between its label and the date range.
    grid->addWidget(m_smart, 0, 1, 1, 3);
    grid->addWidget(buddyLabel(QStringLiteral("日期从："), m_dateFrom), 0, 4);
    grid->addWidget(m_dateFrom, 0, 5);
    grid->addWidget(buddyLabel(QStringLiteral("日期到："), m_dateTo), 0, 6);
    grid->addWidget(m_dateTo, 0, 7);

    static const QList<QPair<const char *, const char *>> boxes = {
        {"付款方式", "付款方式："}, {"客户名称", "客户名称："}, {"联系人", "联系人："}, {"业务员", "业务员："},
        {"状态", "状态："},         {"签回人员", "签回人："},   {"开单人员", "开单人："}};
    for (int i = 0; i < boxes.size(); ++i) {
        auto *box = new PickBox;
        const QString field = QString::fromUtf8(boxes.at(i).first);
        box->setObjectName(QStringLiteral("filter_") + field);
        m_boxes.append({field, box});
        // Four label-and-box pairs per row starting at row 1, two grid columns each: i = 5 lands
        // at row 2, column 2. The seventh box ends at column 5 of row 2, leaving columns 6 and 7
        // for the buttons.
        const int row = 1 + i / 4;
        const int col = (i % 4) * 2;
        grid->addWidget(buddyLabel(QString::fromUtf8(boxes.at(i).second), box), row, col);
        grid->addWidget(box, row, col + 1);
        // Editing any pick box schedules the combined filter, not a query per key.
        connect(box, &QLineEdit::textChanged, this, &OrderRecordsPage::scheduleFilter);
    }

    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const QString &text, const char *name) {
        auto *button = new QPushButton(text);
        button->setObjectName(QString::fromUtf8(name));
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("业务单修改&E"), "editButton"), &QPushButton::clicked, this,
            [this] { emit editRequested(currentOrderNumber()); });
    connect(addButton(QStringLiteral("复制业务单&C"), "copyButton"), &QPushButton::clicked, this,
            [this] { emit copyRequested(currentOrderNumber()); });
    connect(addButton(QStringLiteral("业务单操作&O"), "stateButton"), &QPushButton::clicked, this,
            [this] { popupStateMenu(QCursor::pos()); });
    connect(addButton(QStringLiteral("业务记录打印&P"), "printButton"), &QPushButton::clicked, this,
            [this] { emit printRequested(currentOrderNumber()); });
    // Row 2, columns 6 and 7, the slot left free after the seventh pick box.
    grid->addLayout(buttons, 2, 6, 1, 2);

    m_itemSearch->setObjectName(QStringLiteral("itemSearch"));
    auto *items = new QHBoxLayout;
    items->addWidget(buddyLabel(QStringLiteral("制作项目智能查找："), m_itemSearch));
    items->addWidget(m_itemSearch, 1);
    items->addWidget(new QLabel(QStringLiteral("(可输入 项目名称、内容、规格型号、要求等相关内容)")));
    grid->addLayout(items, 3, 0, 1, 8);

    // Keys typed while a search runs are taken together by the next one, not one by one.
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    // Zero interval fires once the event loop has handled what is already queued, so keys typed
    // during a slow search end up in one text change.
    m_filterTimer->setInterval(0);
    connect(m_filterTimer, &QTimer::timeout, this, &OrderRecordsPage::applyFilter);
    m_itemTimer = new QTimer(this);
    m_itemTimer->setSingleShot(true);
    m_itemTimer->setInterval(0);
    connect(m_itemTimer, &QTimer::timeout, this, &OrderRecordsPage::applyItemSearch);
    connect(m_smart, &QLineEdit::textChanged, this, &OrderRecordsPage::scheduleFilter);
    connect(m_dateFrom, &QLineEdit::textChanged, this, &OrderRecordsPage::scheduleFilter);
    connect(m_dateTo, &QLineEdit::textChanged, this, &OrderRecordsPage::scheduleFilter);
    // Stopping the filter timer makes the item search the only pending run, just as scheduleFilter
    // stops the item timer.
    connect(m_itemSearch, &QLineEdit::textChanged, this, [this] {
        m_filterTimer->stop();
        m_itemTimer->start();
    });
    return panel;
}

PickBox *OrderRecordsPage::filterBox(const QString &field) const
{
    // Returns nullptr for a field with no box; applyFilter asks only for fields in the box table.
    for (const auto &[name, box] : m_boxes)
        if (name == field)
            return box;
    return nullptr;
}

void OrderRecordsPage::loadPickLists()
{
    // Set before the attempt, so later shows rerun the list instead of loading again, whatever the
    // load's outcome.
    m_pickListsLoaded = true;
    m_ctx.attempt(this, [this] {
        QStringList fields;
        for (const auto &[field, box] : m_boxes)
            fields << field;
        // One list per field in the same order, so index i fills the i-th box.
        const QList<QStringList> lists = m_ctx.pastValues(QStringLiteral("shd"), fields);
        for (int i = 0; i < m_boxes.size(); ++i)
            m_boxes.at(i).second->setValues(lists.at(i));
    });
}

void OrderRecordsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QDate today = m_ctx.today();
    // On each show the pickers move to the last 30 days up to the context's today.
    m_dateFrom->setPickerDate(today.addDays(-30));
    m_dateTo->setPickerDate(today);
    // The list was read when the page was made; coming back to it reads it again, as orders
    // may have been saved or changed meanwhile.
    if (!m_pickListsLoaded)
        loadPickLists();
    else if (!event->spontaneous())
        rerun();
}

// ---- the order list

void OrderRecordsPage::runQuery(const ListQuery &query, bool perLine)
{
    m_query = query;
    // True only for the item search, where one order can appear once per matching line.
    m_perLine = perLine;
    // The grid announces its new current row, even none, which reopens the lines.
    m_orders->setQuery(m_ctx.db(), query.select, query.params, query.orderBy, kNumber);
}

void OrderRecordsPage::showAllOrders()
{
    runQuery(allOrdersQuery(), false);
}

void OrderRecordsPage::showCustomerOrders(const QString &name)
{
    runQuery(customerOrdersQuery(name), false);
}

void OrderRecordsPage::showOrdersLike(const QString &findText)
{
    runQuery(customerOrdersLikeQuery(m_ctx.db().dialect(), findText), false);
}

void OrderRecordsPage::scheduleFilter()
{
    m_itemTimer->stop();
    m_filterTimer->start();
}

void OrderRecordsPage::applyFilter()
{
    OrderFilter f;
    f.smart = m_smart->text();
    f.dateFrom = m_dateFrom->text();
    f.dateTo = m_dateTo->text();
    f.customer = filterBox(QStringLiteral("客户名称"))->text();
    f.contact = filterBox(QStringLiteral("联系人"))->text();
    f.state = filterBox(QStringLiteral("状态"))->text();
    f.signer = filterBox(QStringLiteral("签回人员"))->text();
    f.writer = filterBox(QStringLiteral("开单人员"))->text();
    f.salesman = filterBox(QStringLiteral("业务员"))->text();
    f.payment = filterBox(QStringLiteral("付款方式"))->text();
    runQuery(orderFilterQuery(m_ctx.db().dialect(), f), false);
}

void OrderRecordsPage::applyItemSearch()
{
    runQuery(orderItemQuery(m_ctx.db().dialect(), m_itemSearch->text()), true);
}

bool OrderRecordsPage::rerun()
{
    // Before any query has run there is nothing to refresh, which counts as success.
    if (m_query.select.isEmpty())
        return true;
    const int row = m_orders->currentRow();
    const QString number = currentOrderNumber();
    const bool ok = m_orders->refresh();
    // The grid finds an order again by its number; where the same order is listed once per
    // matching line, stay on the very copy the cursor was on.
    if (ok && m_perLine && row >= 0 && m_orders->currentRow() != row &&
        m_orders->value(row, kNumber).toString() == number)
        m_orders->setCurrentRow(row);
    return ok;
}

QString OrderRecordsPage::currentOrderNumber() const
{
    const int row = m_orders->currentRow();
    // Empty when no row is current, which setState and deleteCurrentOrder treat as nothing to do.
    return row < 0 ? QString() : m_orders->value(row, kNumber).toString();
}

void OrderRecordsPage::reloadLines()
{
    const QString number = currentOrderNumber();
    // With no current order an empty number is bound.
    m_lines->setQuery(m_ctx.db(), QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :sno"),
                      {{QStringLiteral("sno"), number}}, QStringLiteral("id"));
    // The signal fires only when the number differs, so a refresh that stays on the same order is
    // silent.
    if (number != m_shownOrder) {
        m_shownOrder = number;
        emit currentOrderChanged(number);
    }
}

// ---- the status menu

void OrderRecordsPage::popupStateMenu(const QPoint &globalPos)
{
    m_stateMenu->popup(globalPos);
}

void OrderRecordsPage::setState(const StateEntry &entry)
{
    const QString number = currentOrderNumber();
    if (number.isEmpty())
        return;
    std::optional<Refusal> refusal;
    // attempt returns false when the action failed, and then neither a message nor a refresh
    // follows.
    const bool done = m_ctx.attempt(this, [&] {
        refusal = setOrderState(m_ctx.db(), number, entry, m_ctx.currentRight(), m_ctx.currentUserName(),
                                m_ctx.now());
    });
    if (!done)
        return;
    // A refusal leaves the list as it is and only explains why.
    if (refusal) {
        m_ctx.ui().message(this, refusal->message, kInfo, MessageIcon::Warning);
        return;
    }
    rerun();
}

void OrderRecordsPage::deleteCurrentOrder()
{
    const QString number = currentOrderNumber();
    if (number.isEmpty())
        return;
    const QString refused = QStringLiteral("制作单不是未打印状态，不能删除制作单!");
    // Checked against the listed state before asking, so the user is not asked about an order that
    // cannot be deleted; the store checks again under its own rule.
    if (m_orders->value(m_orders->currentRow(), QStringLiteral("状态")).toString() != QStringLiteral("未打印")) {
        m_ctx.ui().message(this, refused, kInfo, MessageIcon::Warning);
        return;
    }
    if (m_ctx.ui().ask(this, QStringLiteral("您是否真的要删除这笔制作单记录吗?"), QStringLiteral("提示信息"))) {
        DeleteOrderOutcome outcome = DeleteOrderOutcome::Deleted;
        // A failed attempt returns without a refresh.
        if (!m_ctx.attempt(this, [&] { outcome = deleteUnprintedOrder(m_ctx.db(), number); }))
            return;
        // Someone at another workstation may have moved it on since the list was read.
        if (outcome == DeleteOrderOutcome::NotUnprinted)
            m_ctx.ui().message(this, refused, kInfo, MessageIcon::Warning);
        // After the delete and after a refusal alike, the list is read again to show the current
        // state.
        rerun();
        return;
    }
    // When the user declines, only the lines are reloaded.
    reloadLines();
}
