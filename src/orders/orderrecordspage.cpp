/*
 * Assembles the ListPage declaration for the order records tab and adds small accessors over the
 * controls it creates. declaration() names the two searches, the order columns, the lines grid and
 * history grid shown for the current order, and the actions. Each action's run takes the current
 * order's record and returns either an empty string or a message. The hand-off actions only emit a
 * signal carrying the order number, leaving the work to whatever is connected. The state actions
 * and the delete write through setOrderState and OrderStore. The constructor passes itself into
 * declaration, relays the base's current-key signal as currentOrderChanged, and fills the list
 * with every order.
 */
#include "orders/orderrecordspage.h"

#include "rules/staterules.h"

#include "app/appcontext.h"
#include "db/database.h"
#include "history/historylists.h"
#include "history/historywindow.h"
#include "orders/orderrecords.h"
#include "orders/orderstore.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/filterpanel.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QFontMetrics>
#include <QLocale>

// Called from the constructor's initializer before the ListPage base exists: page is only captured
// by the action lambdas and is dereferenced only when an action runs.
ListPage::Declaration OrderRecordsPage::declaration(OrderRecordsPage *page, AppContext &ctx)
{
    Declaration d;
    d.objectName = QStringLiteral("OrderRecordsPage");
    // The item search lists an order once per matching line; its sums take each order once.
    d.searches = {{orderRecordsQuery(), false}, {orderItemQuery(), true, true, QStringLiteral("合计(每单一次)：")}};
    // Nothing is searched on open; the constructor fills the list with allOrdersStatement instead.
    d.searchOnOpen = false;
    // The name matches the last filter box created in orderRecordsQuery ("filter_" plus 开单人员).
    d.buttonsAfter = QStringLiteral("filter_开单人员");
    d.listHint = QStringLiteral("按 每栏标题 可以排序");
    d.listObjectName = QStringLiteral("ordersGrid");
    d.listAccessibleName = QStringLiteral("客户业务记录");
    // A two-argument text column gives the field and then its caption, so 日期 is shown as 接单日期. 总金额
    // and 已收金额 are summed under the 合计： footer.
    d.columns = Columns()
                    .text("日期", "接单日期").text("交货日期").text("送货单号", "业务单号").text("客户名称")
                    .text("状态", "状态").footer("合计：").money("总金额").sum().money("已收金额").sum()
                    .text("签回人员").text("签回时间").text("联系人").text("送货地址", "客户地址").text("付款方式")
                    .text("发货方式").text("联系电话").text("开单人员").text("业务员").text("录入人员").text("录入时间")
                    .text("客户编号").text("采购单号").text("备注")
                    .allReadOnly();
    // The colours key on 状态, which is one of the columns read here.
    d.rowColors = orderStateColors();
    // Years of orders: a search shows its newest matches at once, the count and sums follow.
    d.totalsInBackground = true;

    // Sized once, on whatever order comes first: room for six-figure prices.
    const int priceWidth = QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("999,999.00")) + 12;
    // The lines are fetched per order through orderLinesStatement on the order's 送货单号; the columns
    // marked hidden are declared but not shown.
    d.detail = Detail{QStringLiteral("linesGrid"),
                      QStringLiteral("业务单明细"),
                      Columns()
                          .text("商品编号", "物料编号")
                          .text("名称", "项目名称")
                          .text("内容")
                          .text("规格型号", "规格")
                          .text("要求")
                          .text("数量")
                          .sum()
                          .text("单位")
                          .money("售价", "单价")
                          .width(priceWidth)
                          .money("金额")
                          .sum()
                          .width(priceWidth)
                          .text("备注")
                          .hidden("状态")
                          .hidden("单位数量")
                          .hidden("散数")
                          .hidden("散数单位")
                          .hidden("散数单价")
                          .hidden("税率", "税率%")
                          .hidden("含税单价")
                          .hidden("税额")
                          .hidden("折扣", "折扣(%)")
                          .hidden("产地")
                          .hidden("类别")
                          .hidden("采购单号")
                          .allReadOnly(),
                      [](const QSqlRecord &order) {
                          return orderLinesStatement(order.value(QStringLiteral("送货单号")).toString());
                      },
                      DataGrid::moneyGreen(),
                      {}};
    // Beside the lines: who did what to the order and its finished goods, newest first.
    d.sideDetail =
        Detail{QStringLiteral("orderHistoryGrid"),
               QStringLiteral("历史"),
               historyColumns(false),
               [](const QSqlRecord &order) {
                   // The history grid follows the same current order, keyed by its number.
                   return HistoryLists::ofOrder(order.value(QStringLiteral("送货单号")).toString());
               },
               {},
               {}};

    // Builds a button that writes nothing and needs no refresh: its run only emits the given page
    // signal with the order's number and returns an empty string. The pointer-to-member parameter
    // lets one helper serve the three request signals.
    auto hand = [page](const char *caption, const char *name, void (OrderRecordsPage::*signal)(const QString &)) {
        ListAction a;
        a.caption = QString::fromUtf8(caption);
        a.objectName = QString::fromUtf8(name);
        a.writes = false;
        a.refreshAfter = false;
        a.run = [page, signal](const QSqlRecord &order) {
            emit(page->*signal)(order.value(QStringLiteral("送货单号")).toString());
            return QString();
        };
        return a;
    };
    // Buttons are added in display order: edit, copy, the state menu button, then print.
    d.actions << hand("业务单修改&E", "editButton", &OrderRecordsPage::editRequested)
              << hand("复制业务单&C", "copyButton", &OrderRecordsPage::copyRequested);
    // This button has no run; opensMenu makes it open the menu that the inMenu actions below go
    // into.
    ListAction menuButton;
    menuButton.caption = QStringLiteral("业务单操作&O");
    menuButton.objectName = QStringLiteral("stateButton");
    menuButton.opensMenu = true;
    d.actions << menuButton << hand("业务记录打印&P", "printButton", &OrderRecordsPage::printRequested);

    d.menuObjectName = QStringLiteral("editztMENU");
    // One menu action per state entry. The lambda keeps a reference to the entry, which lives in
    // stateEntries' static list. The row's 状态, as the list read it, is passed as the seen state,
    // so a state another workstation set after the read is refused.
    for (const StateEntry &entry : stateEntries()) {
        ListAction a;
        a.caption = entry.caption;
        a.objectName = QStringLiteral("state_") + entry.state;
        a.inMenu = true;
        a.right = entry.guard;
        a.run = [&ctx, &entry](const QSqlRecord &order) {
            const auto refusal = setOrderState(ctx.db(), order.value(QStringLiteral("送货单号")).toString(),
                                               entry, ctx.currentRight(), ctx.currentUserName(), ctx.now(),
                                               order.value(QStringLiteral("状态")).toString());
            // An empty string means the change went through; otherwise the refusal's message is
            // returned.
            return refusal ? refusal->message : QString();
        };
        d.actions << a;
    }
    // The delete rule's message is read once and used both when the rule refuses up front and when
    // the store's delete fails.
    const QString notUnprinted = StateRules::rule(Rule::OrderDelete).message;
    ListAction remove;
    remove.caption = QStringLiteral("删除   &D");
    remove.objectName = QStringLiteral("deleteOrder");
    remove.inMenu = true;
    // This check uses the 状态 of the row as the list last read it.
    remove.refuse = [notUnprinted](const QSqlRecord &order) {
        return StateRules::rule(Rule::OrderDelete).allows(order.value(QStringLiteral("状态")).toString())
                   ? QString()
                   : notUnprinted;
    };
    remove.question = QStringLiteral("您是否真的要删除这笔制作单记录吗?");
    // Someone at another workstation may have moved it on since the list was read.
    remove.run = [&ctx, notUnprinted](const QSqlRecord &order) {
        // deleteUnprinted returns false when it deletes nothing; the same message is shown then.
        return OrderStore(ctx.db()).deleteUnprinted(order.value(QStringLiteral("送货单号")).toString()) ? QString()
                                                                                                   : notUnprinted;
    };
    d.actions << remove;
    // The window closes with Alt+X on this tab as on its neighbour.
    ListAction close;
    close.caption = QStringLiteral("关闭&X");
    close.objectName = QStringLiteral("closeRecords");
    close.scope = ListAction::Scope::None;
    close.writes = false;
    close.refreshAfter = false;
    // The record is ignored; the action only asks the window to close.
    close.run = [page](const QSqlRecord &) {
        emit page->closeRequested();
        return QString();
    };
    d.actions << close;
    return d;
}

// this is passed only so the action lambdas can capture it.
OrderRecordsPage::OrderRecordsPage(AppContext &ctx, QWidget *parent) : ListPage(ctx, declaration(this, ctx), parent)
{
    // The base reports its current key as a QVariant; the page passes it on as the order number.
    connect(this, &ListPage::currentKeyChanged, this,
            [this](const QVariant &key) { emit currentOrderChanged(key.toString()); });
    // Needed because searchOnOpen is false: without it the list would open empty.
    showAllOrders();
}

void OrderRecordsPage::showAllOrders()
{
    showStatement(allOrdersStatement());
}

void OrderRecordsPage::showCustomerOrders(const QString &name)
{
    showStatement(customerOrdersStatement(name));
}

void OrderRecordsPage::showOrdersLike(const QString &findText)
{
    // The dialect comes from the context's database so the LIKE form matches the backend in use.
    showStatement(customerOrdersLikeStatement(context().db().dialect(), findText));
}

SmartSearch *OrderRecordsPage::smartSearch() const
{
    return filters()->control<SmartSearch>(QStringLiteral("smartSearch"));
}

DateBox *OrderRecordsPage::dateFromBox() const
{
    return filters()->control<DateBox>(QStringLiteral("dateFrom"));
}

DateBox *OrderRecordsPage::dateToBox() const
{
    return filters()->control<DateBox>(QStringLiteral("dateTo"));
}

PickBox *OrderRecordsPage::filterBox(const QString &field) const
{
    // The same "filter_" prefix as in orderRecordsQuery: filterBox("业务员") looks up "filter_业务员".
    return filters()->control<PickBox>(QStringLiteral("filter_") + field);
}

QLineEdit *OrderRecordsPage::itemSearch() const
{
    return filters()->control<QLineEdit>(QStringLiteral("itemSearch"));
}
