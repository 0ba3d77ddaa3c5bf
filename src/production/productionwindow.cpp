/*
 * Builds the production window: a list of orders from ProductionStore::ordersQuery with a tick box
 * per row, a detail grid of the chosen order's lines, and a batch bar with three boxes for quality
 * check, inspector and production state. Picking a customer in the left tree puts the name into
 * the smart search, or lists that customer's orders directly. "全选" ticks or unticks every order
 * matching the filters. "批量处理" reads the three boxes, asks the user, then calls
 * ProductionStore::markProduced, and emits workChanged only when at least one order was marked.
 * Each show that the program itself triggers reloads the tree and the inspector names.
 */
#include "production/productionwindow.h"

#include "app/appcontext.h"
#include "app/userstore.h"
#include "db/database.h"
#include "orders/customertreepanel.h"
#include "orders/orderstore.h"
#include "production/productionstore.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"
#include "ui/uiservices.h"

#include <QComboBox>
#include <QShowEvent>

namespace {

// The order-number column of the listed order; the detail grid uses it to fetch that order's
// lines.
const QString kNumber = QStringLiteral("送货单号");

} // namespace

ProductionWindow::ProductionWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{QStringLiteral("业务制作"), QStringLiteral("TywzzForm"),
                       new CustomerTreePanel(ctx, CustomerTreeHost::Production), QStringLiteral("业务单制作"),
                       QStringLiteral("关闭&X")},
                 parent),
      m_ctx(ctx), m_qualityCheck(new QComboBox), m_inspector(new PickBox), m_state(new QComboBox)
{
    // The tree panel is created inside the initializer list and handed straight to the base Frame,
    // so it is found again here among this window's children instead of being kept from the new
    // expression.
    m_tree = findChild<CustomerTreePanel *>();

    ListPage::Declaration d;
    d.objectName = QStringLiteral("ProductionPage");
    d.searches = {{ProductionStore::ordersQuery(), false}};
    d.listObjectName = QStringLiteral("zzgrid");
    d.listAccessibleName = QStringLiteral("业务单");
    d.columns = Columns()
                    .tick("ticked", "选择").text("质检").text("质检员").text("订单制作").text("日期2", "订单日期")
                    .text("交货日期").text("送货单号", "业务单号").text("客户名称").text("备注").text("业务员")
                    .text("录入人员").text("录入时间")
                    .allReadOnly();
    d.tickTable = QStringLiteral("shd");
    // Rows are coloured by their 订单制作 value: 已制作 yellow, 外发生产 blue; any other value, including
    // empty, keeps the default colour.
    d.rowColors = RowColors{QStringLiteral("订单制作"),
                            {{QStringLiteral("已制作"), 0xF5E8A7}, {QStringLiteral("外发生产"), 0xA6CAF0}}};
    d.totalsInBackground = true;
    // The lines can be corrected in place, as their order's state allows; the amounts follow.
    d.detail = ListPage::Detail{QStringLiteral("DBGridEh2"),
                                QStringLiteral("业务单明细"),
                                Columns()
                                    .text("名称", "项目名称")
                                    .text("内容")
                                    .text("规格型号", "规格")
                                    .text("要求")
                                    .text("数量")
                                    .text("备注"),
                                {},
                                {},
                                [](const QSqlRecord &order) {
                                    return OrderStore::correctedLineRows(order.value(kNumber).toString());
                                }};
    // The bar's caption is padded with 60 dashes.
    d.bars = {{QStringLiteral("batch"), QStringLiteral("--业务单制作 批量处理") + QString(60, QLatin1Char('-'))}};

    ListAction all;
    all.caption = QStringLiteral("全选");
    all.toggledCaption = QStringLiteral("反选");
    all.objectName = QStringLiteral("xzyw");
    all.scope = ListAction::Scope::None;
    all.bar = QStringLiteral("batch");
    // The toggle works on the filters, not on a row, so the record it is given is ignored.
    all.run = [this](const QSqlRecord &) { return tickAllOrNone(); };
    ListAction batch;
    batch.caption = QStringLiteral("批量处理");
    batch.objectName = QStringLiteral("BitBtn11");
    batch.scope = ListAction::Scope::TickedRows;
    batch.bar = QStringLiteral("batch");
    batch.run = [this](const QSqlRecord &) { return runBatch(); };
    // It asks first, and the store's batch is its own transaction.
    batch.writes = false;
    d.actions = {all, batch};

    setPage(new ListPage(ctx, d));
    m_qualityCheck->setObjectName(QStringLiteral("cpzj"));
    m_qualityCheck->setEditable(true);
    m_qualityCheck->addItems({QStringLiteral("半检"), QStringLiteral("全检")});
    // Starts with no selection, so the text is empty until the user picks or types; runBatch reads
    // empty as "keep each order's own check".
    m_qualityCheck->setCurrentIndex(-1);
    m_inspector->setObjectName(QStringLiteral("zjy"));
    m_state->setObjectName(QStringLiteral("ztedit"));
    m_state->setEditable(true);
    m_state->addItems({QStringLiteral("已制作"), QStringLiteral("外发生产")});
    // Left empty, the state makes runBatch's question say the orders go back to 未制作, since an
    // empty state means not yet produced.
    m_state->setCurrentIndex(-1);
    page()->addToBar(QStringLiteral("batch"), m_qualityCheck, QStringLiteral("产品质检："));
    page()->addToBar(QStringLiteral("batch"), m_inspector, QStringLiteral("质检员："));
    page()->addToBar(QStringLiteral("batch"), m_state, QStringLiteral("订单制作："));

    connect(m_tree, &CustomerTreePanel::customerChosen, this,
            [this](int, const QString &name) { chooseCustomer(name); });
}

void ProductionWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example a restore after minimising, and
    // skips the reload; shows triggered by the program refresh the tree and the names.
    if (event->spontaneous())
        return;
    m_tree->reload();
    // The staff names feed the inspector's picker; attempt wraps the database call for this
    // window.
    m_ctx.attempt(this, [this] { m_inspector->setValues(UserStore(m_ctx.db()).staffNames()); });
}

void ProductionWindow::chooseCustomer(const QString &name)
{
    // The customer's name goes into the smart search, which then lists the orders; a name
    // already there lists exactly that customer's orders.
    auto *smart = page()->filters()->control<SmartSearch>(QStringLiteral("znedit"));
    // Setting the same text again would change nothing and start no search, so a second choice of
    // the same customer shows that customer's statement explicitly instead.
    if (smart->text() != name) {
        smart->setText(name);
        return;
    }
    page()->showStatement(ProductionStore::customerOrders(name));
}

QString ProductionWindow::tickAllOrNone()
{
    // Every matching order of the database, also those not on screen; the 未制作订单 box
    // does not narrow it.
    QVariantMap values = page()->filters()->values();
    values.remove(QStringLiteral("sfzz"));
    // The statement is built for the database's own dialect from the remaining filter values, so
    // it matches what a search with these filters would list.
    const ListStatement matching = ProductionStore::ordersQuery().statement(m_ctx.db().dialect(), values);
    TickedRows ticks = page()->tickedRows();
    // The action alternates: the first press ticks every match, the next unticks every match,
    // whatever was ticked by hand in between.
    if (m_tickAllNext)
        ticks.tickAll(matching);
    else
        ticks.untickAll(matching);
    // Returning an empty string shows no message.
    m_tickAllNext = !m_tickAllNext;
    return {};
}

QString ProductionWindow::runBatch()
{
    TickedRows ticks = page()->tickedRows();
    ProductionStore store(m_ctx.db());
    // Trimmed, so text of spaces only counts as empty: the check and the inspector are then kept,
    // and the state becomes not produced.
    const ProductionMark mark{m_qualityCheck->currentText().trimmed(), m_inspector->text().trimmed(),
                              m_state->currentText().trimmed()};
    // A batch reaches every ticked order, also those not on screen: the user sees how many and
    // what it sets before anything is written.
    const int orders = store.batchSize(ticks);
    // Zero with ticks present means every ticked order is voided and gets a message; zero with no
    // ticks returns quietly.
    if (orders == 0) {
        if (ticks.count() > 0)
            return QStringLiteral("所选业务单都已作废，不能批量处理。");
        return {};
    }
    // For example, ("质检", "全检") gives 质检改为“全检”, and ("质检", "") gives 质检不变.
    auto setTo = [](const QString &what, const QString &value) {
        return value.isEmpty() ? what + QStringLiteral("不变")
                               : QStringLiteral("%1改为“%2”").arg(what, value);
    };
    // For example, 3 orders with state 已制作, check 全检 and no inspector give: 将对 3
    // 笔业务单批量处理：订单制作改为“已制作”，质检改为“全检”，质检员不变。
    const QString question =
        QStringLiteral("将对 %1 笔业务单批量处理：%2，%3，%4。\n（已作废的业务单不处理）\n是否继续？")
            .arg(orders)
            .arg(mark.state.isEmpty() ? QStringLiteral("订单制作改为未制作")
                                      : setTo(QStringLiteral("订单制作"), mark.state),
                 setTo(QStringLiteral("质检"), mark.qualityCheck),
                 setTo(QStringLiteral("质检员"), mark.inspector));
    // If the user declines, nothing is written and the ticks stay as they were.
    if (!m_ctx.ui().ask(this, question, QStringLiteral("提示信息")))
        return {};
    const int marked = store.markProduced(ticks, mark);
    // Queued, so the signal is delivered from the event loop after this action has returned.
    if (marked > 0)
        QMetaObject::invokeMethod(this, &ProductionWindow::workChanged, Qt::QueuedConnection);
    return {};
}
