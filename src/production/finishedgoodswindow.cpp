/*
 * "成品管理" window: declares the ListPage, with its ticked grid over cp, row colors by 送货, an edit
 * row loaded by rid and six toolbar actions whose run lambdas call the private methods here. add
 * and edit load the edit row, and save or settleEditRow write it. remove, return and print first
 * settle the edit row, then take the page's ticks and call FinishedGoodsStore. Each change is
 * announced through a queued goodsChanged.
 */
#include "production/finishedgoodswindow.h"

#include "app/appcontext.h"
#include "app/companystore.h"
#include "app/userdate.h"
#include "db/database.h"
#include "production/finishedgoodsstore.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"
#include "ui/uiservices.h"

#include <QTableView>

namespace {

// Caption of the questions and messages this window shows.
const QString kInfo = QStringLiteral("信息");

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

FinishedGoodsWindow::FinishedGoodsWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("成品管理"), str("TcpglForm"), nullptr, {}, QStringLiteral("关闭 &X")}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("FinishedGoodsPage");
    // The list has a single search, taken from FinishedGoodsStore::goodsQuery.
    d.searches = {{FinishedGoodsStore::goodsQuery(), false}};
    d.listObjectName = str("cpgrid");
    d.listAccessibleName = str("成品");
    d.columns = Columns()
                    .tick("ticked", "选择").text("客户名称").text("成品名称").text("内容").text("规格型号").text("要求")
                    .text("数量").text("业务单号").text("备注").text("送货").text("送货日期")
                    .allReadOnly();
    // The tick table and integer key kind must match FinishedGoodsStore::ticks, because the store
    // builds its rid lists from these ticks.
    d.tickTable = str("cp");
    d.tickKeyKind = TickedRows::KeyKind::Integer;
    d.rowColors = RowColors{str("送货"),
                            {{FinishedGoodsStore::kDelivered, 0xC0DCC0}, {FinishedGoodsStore::kReturned, 0xFF00FF}}};
    d.totalsInBackground = true;
    // The edit row is loaded from the current record's rid through productRows, and its 送货 column
    // offers only the two store states.
    d.detail = ListPage::Detail{
        str("cpedit"),
        str("成品修改、增加"),
        Columns()
            .text("客户名称").text("成品名称").text("内容").text("规格型号").text("要求").text("单位").text("数量")
            .text("业务单号").text("备注").text("送货").pickList({FinishedGoodsStore::kDelivered, FinishedGoodsStore::kReturned})
            .text("送货日期"),
        {},
        {},
        [](const QSqlRecord &current) { return FinishedGoodsStore::productRows(current.value(QStringLiteral("rid"))); },
        1};

    // Builds each toolbar action. The record passed to run is ignored, and a non-empty string
    // returned by run is the message the action reports.
    auto command = [](const char *caption, const char *name, ListAction::Scope scope, std::function<QString()> run) {
        ListAction a;
        a.caption = str(caption);
        a.objectName = str(name);
        a.scope = scope;
        // Each store call is its own transaction; the delivery note's preview must not hold one.
        a.writes = false;
        a.run = [run = std::move(run)](const QSqlRecord &) { return run(); };
        return a;
    };
    // add, edit and save change only the edit row, so the list is not refreshed after them;
    // rowWritten below refreshes it once a row has been written.
    ListAction addAction = command("增加 &A", "BitBtn1", ListAction::Scope::None, [this] { return add(); });
    addAction.refreshAfter = false;
    ListAction editAction = command("修改 &E", "BitBtn2", ListAction::Scope::CurrentRow, [this] { return edit(); });
    editAction.refreshAfter = false;
    ListAction removeAction = command("删除 &D", "BitBtn3", ListAction::Scope::TickedRows, [this] { return remove(); });
    removeAction.question = str("您是否确定要删除所选成品记录吗?");
    removeAction.questionCaption = kInfo;
    ListAction saveAction = command("保存 &S", "BitBtn5", ListAction::Scope::None, [this] { return save(); });
    saveAction.refreshAfter = false;
    ListAction printAction =
        command("打印送货单&P", "BitBtn6", ListAction::Scope::TickedRows, [this] { return printDeliveryNote(); });
    ListAction returnAction = command("退货 &R", "BitBtn7", ListAction::Scope::TickedRows, [this] { return returnGoods(); });
    returnAction.question = str("是否将成品设置为已退货？");
    returnAction.questionCaption = kInfo;
    d.actions = {addAction, editAction, removeAction, saveAction, printAction, returnAction};

    setPage(new ListPage(ctx, d));
    // A product typed in by hand (or corrected) is written when the cursor leaves the edit row
    // too: the list shows it from then on.
    connect(editRow(), &DataGrid::rowWritten, this, [this](int row) {
        const QVariant rid = editRow()->value(row, QStringLiteral("rid"));
        QMetaObject::invokeMethod(this, [this, rid] { page()->refresh(rid); }, Qt::QueuedConnection);
        announceChange();
    });
}

DataGrid *FinishedGoodsWindow::editRow() const
{
    return page()->detail();
}

QString FinishedGoodsWindow::add()
{
    DataGrid *row = editRow();
    // Loads an empty set of cp's columns and appends one row for the new product. If setTable
    // fails, add returns without a message of its own.
    if (!row->setTable(m_ctx.db(), FinishedGoodsStore::productRows({})))
        return {};
    row->setReadOnly(false);
    row->appendRow();
    return {};
}

QString FinishedGoodsWindow::edit()
{
    // Read again: another workstation may have delivered the product meanwhile.
    DataGrid *row = editRow();
    // A product deleted elsewhere gives no row, and edit then returns quietly.
    if (!row->setTable(m_ctx.db(), FinishedGoodsStore::productRows(page()->currentKey())) || row->rowCount() == 0)
        return {};
    // A product already delivered is shown read-only, and the message explains why.
    if (row->value(0, QStringLiteral("送货")).toString() == FinishedGoodsStore::kDelivered) {
        row->setReadOnly(true);
        return str("成品已送货，不能再修改");
    }
    row->setReadOnly(false);
    row->setCurrentRow(0);
    row->setFocus();
    return {};
}

QString FinishedGoodsWindow::save()
{
    DataGrid *row = editRow();
    // When the save fails, this method adds no message of its own.
    if (!row->save())
        return {};
    row->setReadOnly(true);
    m_ctx.ui().message(this, str("资料已保存!"), kInfo, MessageIcon::Information);
    return {};
}

bool FinishedGoodsWindow::settleEditRow()
{
    return editRow()->save();
}

QString FinishedGoodsWindow::remove()
{
    if (!settleEditRow())
        return {};
    // Each of the ticked actions below runs only after the edit row was written, so a half-typed
    // product is not lost under the store's transaction.
    TickedRows ticks = page()->tickedRows();
    if (FinishedGoodsStore(m_ctx.db()).deleteTicked(ticks) > 0)
        announceChange();
    return {};
}

QString FinishedGoodsWindow::returnGoods()
{
    if (!settleEditRow())
        return {};
    TickedRows ticks = page()->tickedRows();
    if (FinishedGoodsStore(m_ctx.db()).returnTicked(ticks, m_ctx.today()) > 0)
        announceChange();
    return {};
}

QString FinishedGoodsWindow::printDeliveryNote()
{
    if (!settleEditRow())
        return {};
    Database &db = m_ctx.db();
    FinishedGoodsStore store(db);
    TickedRows ticks = page()->tickedRows();
    const QDate today = m_ctx.today();
    const FinishedGoodsStore::DeliveryNotes found = store.deliveryNotes(ticks, today);
    QStringList strangers;
    for (const QString &customer : found.unknownCustomers)
        strangers << (customer.isEmpty() ? str("未填客户") : customer);
    // Example: 3 ticked products of two customers missing from the register give the text "3
    // 件成品的客户（…）不在客户资料中…", with an empty customer name shown as 未填客户.
    const QString unknown = found.unknownProducts == 0
                                ? QString()
                                : str("%1 件成品的客户（%2）不在客户资料中，没有打印，仍保持勾选。")
                                      .arg(found.unknownProducts)
                                      .arg(strangers.join(str("、")));
    if (found.notes.isEmpty())
        return unknown.isEmpty() ? str("无成品可以打印送货单！")
                                 : str("无成品可以打印送货单！") + QLatin1Char('\n') + unknown;
    // A note is for one customer and one day: several are printed one after the other.
    if (found.notes.size() > 1) {
        QStringList which;
        for (const auto &note : found.notes)
            which << str("%1（%2%3）")
                         .arg(note.customer, note.day.toString(QStringLiteral("yyyy-MM-dd")),
                              note.reprint ? str("，补打") : QString());
        if (!m_ctx.ui().ask(this,
                            str("所勾选的成品将分别打印 %1 张送货单：\n%2\n是否继续？")
                                .arg(found.notes.size())
                                .arg(which.join(QLatin1Char('\n'))),
                            kInfo))
            return {};
    }
    bool changed = false;
    for (const FinishedGoodsStore::DeliveryNote &note : found.notes) {
        Report report;
        report.bindDataset(QStringLiteral("prndbdst"), ReportDataset(note.rows));
        // No delivery note format: nothing is printed and nothing is marked.
        if (!LoadStoredFormat(db, report, str("送货单")))
            break;
        fillCompanyObjects(report, m_ctx.company());
        report.setText(QStringLiteral("zdry"), m_ctx.loginName());
        // A reprint shows the day the products went out, not the day it is printed again.
        report.setText(QStringLiteral("shrq"), shortDateText(note.day));
        report.setFileTitle(
            str("送货单 %1 %2").arg(note.customer, note.day.toString(QStringLiteral("yyyy-MM-dd"))));
        ShowReport(report, this, m_ctx.ui());
        // The products went out on the note the user has seen.
        if (store.notePrinted(ticks, note) > 0 || note.reprint)
            changed = true;
    }
    if (changed)
        announceChange();
    // After printing, the message about unknown customers is returned, or an empty string if there
    // were none.
    return unknown;
}

void FinishedGoodsWindow::announceChange()
{
    // goodsChanged is queued, so listeners run after the current action has returned.
    QMetaObject::invokeMethod(this, &FinishedGoodsWindow::goodsChanged, Qt::QueuedConnection);
}

