/*
 * Runs the receipts window: an entry tab where a receipt is typed, saved and optionally printed at
 * once, with the list of receipts, ticks and an edit row below, and a search tab that also shows
 * what the write-off took of each receipt. Saving, printing, approving, un-approving and deleting
 * receipts go through a ReceiptStore built on the context's database for each action. Every action
 * on ticked rows first saves the edit row, so pending edits are stored before a batch runs, and
 * does nothing if that save fails. The customer tree beside the list narrows the entry list and
 * fills the search tab's smart search.
 */
#include "money/receiptswindow.h"

#include "app/appcontext.h"
#include "app/capitals.h"
#include "app/companystore.h"
#include "db/database.h"
#include "db/history.h"
#include "history/historywindow.h"
#include "money/cents.h"
#include "money/receiptstore.h"
#include "orders/customertreepanel.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"
#include "ui/uiservices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

namespace {

const QString kInfo = QStringLiteral("信息");

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// Rows are coloured by their 状态 value, one colour for printed receipts and one for approved ones;
// other states keep the list's own colours.
RowColors receiptColors()
{
    return RowColors{str("状态"), {{ReceiptStore::kPrinted, 0xA6CAF0}, {ReceiptStore::kApproved, 0xFBD951}}};
}

// Wraps a command that needs no row into a ListAction, so the record the list passes to run is
// ignored.
ListAction command(const char *caption, const char *name, ListAction::Scope scope, std::function<QString()> run)
{
    ListAction a;
    a.caption = str(caption);
    a.objectName = str(name);
    a.scope = scope;
    a.run = [run = std::move(run)](const QSqlRecord &) { return run(); };
    return a;
}

} // namespace

ReceiptsWindow::ReceiptsWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("业务收款"), str("TskdjForm"), new CustomerTreePanel(ctx, CustomerTreeHost::Receipts),
                       str("收款登记"), str("关闭&X")},
                 parent),
      m_ctx(ctx), m_date(new DateBox), m_customer(new PickBox), m_amount(new QLineEdit), m_account(new PickBox),
      m_receiver(new PickBox), m_remark(new QLineEdit)
{
    // The customer tree was created inside the frame handed to ListWindow, so it is found again
    // among the children instead of being kept from the constructor.
    m_tree = findChild<CustomerTreePanel *>();

    // The entry tab: the new receipt's boxes, the list of receipts and the edit row under it.
    ListPage::Declaration d;
    d.objectName = str("ReceiptEntryPage");
    d.searches = {{ReceiptStore::entryQuery(), false}};
    d.listObjectName = str("hgrid");
    d.listAccessibleName = str("收款记录");
    d.columns = Columns()
                    .tick("ticked", "选择").text("状态").text("日期", "收款日期").text("客户名称")
                    .text("收入帐户", "收款帐户").footer("合计").money("金额").sum().text("收款人").text("备注")
                    .allReadOnly();
    // Ticks are stored against ywsk with integer keys, which is what TickedRows::tickedCondition
    // builds on in the store's batches.
    d.tickTable = str("ywsk");
    d.tickKeyKind = TickedRows::KeyKind::Integer;
    d.rowColors = receiptColors();
    // Years of receipts are counted and summed off the screen's thread.
    d.totalsInBackground = true;
    // The edit row loads the current list row's receipt by 编号 through ReceiptStore::receiptRows,
    // so a row without a number gives an empty edit row.
    d.detail = ListPage::Detail{
        str("skedit"),
        str("收款修改"),
        Columns().text("状态").text("日期", "收款日期").text("客户名称").text("收入帐户", "收款帐户").money("金额")
            .text("收款人").text("备注"),
        {},
        {},
        [](const QSqlRecord &current) { return ReceiptStore::receiptRows(current.value(str("编号"))); },
        1};
    d.bars = {{str("entry"), {}}, {str("entry2"), {}}};

    ListAction saveNew = command("保存收款&T", "BitBtn1", ListAction::Scope::None, [this] { return saveReceipt(false); });
    saveNew.bar = str("entry2");
    saveNew.writes = false;
    ListAction printNew = command("打印及保存&Y", "BitBtn2", ListAction::Scope::None, [this] { return saveReceipt(true); });
    printNew.bar = str("entry2");
    printNew.writes = false;
    ListAction print = command("打印收据&P", "BitBtn3", ListAction::Scope::TickedRows, [this] { return printTicked(); });
    print.writes = false;
    // The list is not refreshed after 修改, so the row just loaded into the edit row stays in place.
    ListAction change = command("修改&E", "BitBtn4", ListAction::Scope::CurrentRow, [this] { return edit(); });
    change.writes = false;
    change.refreshAfter = false;
    // The text returned is deleteTicked's account of receipts kept because they were written off;
    // it is empty when all could go.
    ListAction remove = command("删除&D", "BitBtn5", ListAction::Scope::TickedRows, [this] {
        if (!settleEditRow())
            return QString();
        TickedRows ticks = page()->tickedRows();
        QString kept;
        ReceiptStore(m_ctx.db()).deleteTicked(ticks, &kept);
        return kept;
    });
    remove.question = str("您是否确定要删除所选收款记录吗?");
    remove.questionCaption = kInfo;
    remove.writes = false;
    ListAction approve = command("审核&H", "BitBtn6", ListAction::Scope::TickedRows, [this] {
        if (!settleEditRow())
            return QString();
        TickedRows ticks = page()->tickedRows();
        ReceiptStore(m_ctx.db()).approve(ticks);
        return QString();
    });
    approve.writes = false;
    ListAction unapprove = command("反审核&F", "BitBtn7", ListAction::Scope::TickedRows, [this] {
        if (!settleEditRow())
            return QString();
        TickedRows ticks = page()->tickedRows();
        ReceiptStore(m_ctx.db()).unapprove(ticks);
        return QString();
    });
    // Un-approving is guarded by its own right, unlike approving.
    unapprove.right = Guarded::UnapproveReceipts;
    unapprove.writes = false;
    unapprove.doneMessage = str("收款记录已反审核！");
    // 保存 refreshes the list itself after a successful save, so the action's own refresh is turned
    // off.
    ListAction saveEdits = command("保存&S", "BitBtn8", ListAction::Scope::None, [this] { return save(); });
    saveEdits.writes = false;
    saveEdits.refreshAfter = false;
    // The same action ticks everything, then unticks everything on the next press, its caption
    // switching to 反选.
    ListAction all = command("全选", "xzsk", ListAction::Scope::None, [this] { return tickAllOrNone(); });
    all.toggledCaption = str("反选");
    all.writes = false;
    // The right mouse button on a receipt: who saved, approved and wrote it off, and when.
    ListAction history;
    history.caption = str("查看历史&V");
    history.objectName = str("receiptHistory");
    history.inMenu = true;
    history.writes = false;
    history.refreshAfter = false;
    // The history dialog is modal, so the list stays as it was until the dialog closes.
    history.run = [this](const QSqlRecord &receipt) {
        RecordHistoryWindow window(m_ctx, History::receipt, receipt.value(str("编号")).toString(), this);
        window.exec();
        return QString();
    };
    d.menuObjectName = str("receiptMenu");
    d.actions = {saveNew, printNew, print, change, remove, approve, unapprove, saveEdits, all, history};
    setPage(new ListPage(ctx, d));

    m_date->setObjectName(str("skrq"));
    m_customer->setObjectName(str("khmc"));
    m_amount->setObjectName(str("je"));
    m_account->setObjectName(str("skzh"));
    m_receiver->setObjectName(str("skr"));
    m_remark->setObjectName(str("bz"));
    // The six entry boxes are split over two bars, and the second bar also holds the two save
    // buttons.
    page()->addToBar(str("entry"), m_date, str("收款日期："));
    page()->addToBar(str("entry"), m_customer, str("收款客户："));
    page()->addToBar(str("entry"), m_amount, str("收款金额："));
    page()->addToBar(str("entry2"), m_account, str("收款账户："));
    page()->addToBar(str("entry2"), m_receiver, str("收款人："));
    page()->addToBar(str("entry2"), m_remark, str("备注："));
    m_customer->setMinimumWidth(260);
    m_remark->setMinimumWidth(260);

    // The search tab: every receipt with what the write-off has taken of it; empty until a box
    // is typed into or a customer is chosen.
    ListPage::Declaration s;
    s.objectName = str("ReceiptSearchPage");
    s.searches = {{ReceiptStore::searchQuery(), false}};
    s.listObjectName = str("LskGrid");
    s.listAccessibleName = str("收款、核销");
    s.columns = Columns()
                    .text("状态").text("日期", "收款日期").text("客户名称").text("收入帐户", "收款帐户").footer("合计")
                    .money("金额").sum().money("已核销").sum().text("收款人").text("备注");
    s.rowColors = receiptColors();
    s.totalsInBackground = true;
    // The search tab stays empty until a box is typed into or a customer is chosen, even though it
    // reads the whole table.
    s.searchOnOpen = false;
    s.actions = {ListAction::exportList(str("导出&Excel"), str("BitBtn9"), str("收款明细表"))};
    m_search = new ListPage(ctx, s);
    m_search->list()->setAlternateRowColor(DataGrid::moneyGreen());
    addPage(m_search, str("收款、核销 查询"));

    // Choosing a customer in the tree narrows the entry list, while a find in the tree shows
    // receipts whose customer name is like the typed text.
    connect(m_tree, &CustomerTreePanel::customerChosen, this, [this](int, const QString &name) { chooseCustomer(name); });
    connect(m_tree, &CustomerTreePanel::findMatched, this, [this](const QString &text) {
        page()->showStatement(ReceiptStore::customersLike(text));
    });
}

DataGrid *ReceiptsWindow::editRow() const
{
    return page()->detail();
}

// Shows from the window system, such as restoring a minimised window, change nothing; only a show
// started by the program resets the tab, the date, the tree and the drop-downs.
void ReceiptsWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    if (event->spontaneous())
        return;
    tabs()->setCurrentIndex(0);
    const QDate today = m_ctx.today();
    m_date->setPickerDate(today);
    m_tree->reload();
    // The drop-down values are read inside attempt, so a failed read is handled there and the
    // window still opens.
    m_ctx.attempt(this, [this] {
        ReceiptStore store(m_ctx.db());
        m_customer->setValues(store.customerNames());
        m_account->setValues(store.accounts());
        m_receiver->setValues(store.receivers());
    });
}

// The date box keeps its value here, while the other boxes are cleared for the chosen customer.
void ReceiptsWindow::chooseCustomer(const QString &name)
{
    page()->showStatement(ReceiptStore::customerReceipts(name));
    m_customer->setText(name);
    // The search tab shows the customer's receipts too.
    m_search->filters()->control<SmartSearch>(str("locedit"))->setText(name);
    m_amount->clear();
    m_account->clear();
    m_receiver->clear();
    m_remark->clear();
}

// Unlike chooseCustomer, the customer is kept and the date cleared, so several receipts for one
// customer can be entered in a row.
void ReceiptsWindow::clearEntry()
{
    m_date->clear();
    m_account->clear();
    m_receiver->clear();
    m_amount->clear();
    m_remark->clear();
}

// Every box value is passed as typed; trimming and checking happen in ReceiptStore::save.
QString ReceiptsWindow::saveReceipt(bool print)
{
    const ReceiptInput input{m_customer->text(), m_date->text(), m_account->text(), m_receiver->text(), m_amount->text(),
                             m_remark->text()};
    int number = 0;
    qint64 cents = 0;
    const ReceiptRefusal refusal = ReceiptStore(m_ctx.db()).save(input, print, &number, &cents);
    if (refusal != ReceiptRefusal::None) {
        // Focus goes to the box at fault: customer, date for both date refusals, and the amount
        // box for every amount refusal.
        QWidget *wrong = refusal == ReceiptRefusal::NoCustomer                                   ? static_cast<QWidget *>(m_customer)
                         : refusal == ReceiptRefusal::NoDate || refusal == ReceiptRefusal::BadDate ? m_date
                                                                                                   : m_amount;
        m_ctx.ui().message(this, receiptRefusalMessage(refusal), kInfo, MessageIcon::Warning);
        wrong->setFocus();
        return {};
    }
    // The slip is built from the typed values and the number and cents the store returned, so it
    // shows exactly what was stored.
    if (print) {
        ReceiptSlip slip;
        slip.number = number;
        slip.date = *m_date->date();
        slip.customer = input.customer.trimmed();
        slip.receiver = input.receiver.trimmed();
        slip.remark = input.remark.trimmed();
        slip.cents = cents;
        printSlip(slip);
    }
    clearEntry();
    return {};
}

// If no 收据 format is stored nothing is printed, but a receipt saved before stays saved.
void ReceiptsWindow::printSlip(const ReceiptSlip &slip)
{
    Report report;
    // No receipt format: nothing is printed (what was saved stays saved).
    if (!LoadStoredFormat(m_ctx.db(), report, str("收据")))
        return;
    const CompanyRecord &company = m_ctx.company();
    fillCompanyObjects(report, company);
    report.setText(str("gsmc"), company.text(str("中文名称")) + str("收款收据"));
    report.setText(str("shrq"), receiptDateText(slip.date));
    report.setText(str("skbh"), receiptNumberText(slip.number));
    report.setText(str("kfmc"), slip.customer);
    report.setText(str("skr"), slip.receiver);
    const QString address = company.text(str("公司地址"));
    const QString phone = company.text(str("公司电话"));
    // An empty address or phone leaves its field blank instead of showing the label alone.
    report.setText(str("dz"), address.isEmpty() ? QString() : str("地址:") + address);
    report.setText(str("dh"), phone.isEmpty() ? QString() : str("电话:") + phone);
    // The amount in capitals is built from the same cents as the figure, turned back into a yuan
    // amount.
    report.setText(str("dxje"), str("人民币") + AmountInCapitals(Cents::amount(slip.cents)));
    report.setText(str("xxje"), receiptAmountText(slip.cents));
    report.setText(str("bz"), slip.remark);
    report.setFileTitle(str("收据 %1 %2").arg(slip.customer, slip.date.toString(str("yyyy-MM-dd"))));
    ShowReport(report, this, m_ctx.ui());
}

// The format is loaded once as a probe so the receipts are marked printed only when a format
// exists; printSlip would otherwise return silently and the receipts would still be marked.
QString ReceiptsWindow::printTicked()
{
    if (!settleEditRow())
        return {};
    ReceiptStore store(m_ctx.db());
    TickedRows ticks = page()->tickedRows();
    const std::optional<ReceiptSlip> slip = store.slip(ticks);
    if (!slip)
        return str("请先选择收款记录！");
    Report probe;
    if (!LoadStoredFormat(m_ctx.db(), probe, str("收据")))
        return {};
    printSlip(*slip);
    store.markPrinted(ticks);
    return {};
}

// An approved receipt is still shown, but read-only, with a message saying it can no longer be
// changed.
QString ReceiptsWindow::edit()
{
    DataGrid *row = editRow();
    if (!row->setTable(m_ctx.db(), ReceiptStore::receiptRows(page()->currentKey())) || row->rowCount() == 0)
        return {};
    if (row->value(0, str("状态")).toString() == ReceiptStore::kApproved) {
        row->setReadOnly(true);
        return str("收款记录已审核,不能再修改！");
    }
    row->setReadOnly(false);
    row->setCurrentRow(0);
    row->setFocus();
    return {};
}

// When the save fails the edit row stays editable so the user can correct it.
QString ReceiptsWindow::save()
{
    DataGrid *row = editRow();
    if (!row->save())
        return {};
    row->setReadOnly(true);
    page()->refresh();
    m_ctx.ui().message(this, str("资料已保存！"), kInfo, MessageIcon::Information);
    return {};
}

// Saving an empty or unchanged edit row is expected to succeed, so batches are held back only by a
// failed save.
bool ReceiptsWindow::settleEditRow()
{
    return editRow()->save();
}

// The ticks cover the whole table, so receipts of customers not shown in the list are ticked too;
// the flag flips after each press.
QString ReceiptsWindow::tickAllOrNone()
{
    // Every receipt of the table, also those of customers not shown.
    TickedRows ticks = page()->tickedRows();
    if (m_tickAllNext)
        ticks.tickAll(ReceiptStore::everyReceipt());
    else
        ticks.untickAll(ReceiptStore::everyReceipt());
    m_tickAllNext = !m_tickAllNext;
    return {};
}

