/*
 * Builds the expense entry window and the expense query window it opens. The entry window is a
 * TableEditWindow set up by entrySetup over ExpenseStore::workingRows; post saves the grid, hands
 * the current row's 编号 to ExpenseStore::post, warns when the store refuses, and reloads. The query
 * window is a ListWindow whose ListPage searches ExpenseStore::bookQuery and carries a detail grid
 * (editRow) for correcting one booked row; its commands edit, delete, approve and unapprove
 * through ExpenseStore, and editing and deleting are refused for approved rows. Both windows
 * refill their pick lists in showEvent only when the program itself shows them.
 */
#include "money/expensewindows.h"

#include "app/appcontext.h"
#include "money/expensestore.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"
#include "ui/uiservices.h"

#include <QShowEvent>

namespace {

// Caption shared by the delete question, the posting question and the posting warning.
const QString kInfo = QStringLiteral("信息");

// The literals in this file are UTF-8 column names and captions, so each goes through fromUtf8.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

TableEditWindow::Setup entrySetup()
{
    // The `.sum()` after 金额 and 已付金额 marks the only two totalled columns; 支出类型 is limited to the
    // unpaid marker and 已付款, the same pair the query window's detail and filter box use.
    TableEditWindow::Setup s{str("支出登记"),
                             str("zcdj"),
                             str("编号"),
                             Columns()
                                 .text("支出类型").pickList({ExpenseStore::kUnpaid, str("已付款")}).text("日期")
                                 .text("供应商").text("支出项目").footer("合计：").text("数量").text("单位").money("单价")
                                 .money("金额").sum().money("已付金额").sum().text("支出帐户").text("支出人", "经手人")
                                 .text("备注"),
                             str("outgrid"),
                             str("您是否确定要删除这笔供应商资料记录吗?"),
                             {},
                             {}};
    s.deleteCaption = kInfo;
    s.editAndSave = false;
    // The working list is read through ExpenseStore::workingRows.
    s.rows = &ExpenseStore::workingRows;
    return s;
}

} // namespace

// m_query is parented to this window, so Qt deletes it with the window; the same dialog is reused
// by every openQuery.
ExpenseEntryWindow::ExpenseEntryWindow(AppContext &ctx, QWidget *parent)
    : TableEditWindow(ctx, entrySetup(), parent), m_ctx(ctx), m_query(new ExpenseQueryWindow(ctx, this))
{
    setObjectName(str("TzcdjForm"));
    grid()->setAlternateRowColor(DataGrid::moneyGreen());
    addButton(str("过账&S"), str("postBtn"), [this] { post(); });
    addButton(str("支出查询 &L"), str("queryBtn"), [this] { openQuery(); });
}

void ExpenseEntryWindow::showEvent(QShowEvent *event)
{
    TableEditWindow::showEvent(event);
    // A spontaneous show comes from the window system (e.g. restoring after minimizing); skipping
    // it keeps the five database reads to shows the program asks for.
    if (event->spontaneous())
        return;
    // One ExpenseStore serves all five reads; each show re-reads them so values added since appear
    // in the drop-downs.
    m_ctx.attempt(this, [this] {
        ExpenseStore store(m_ctx.db());
        grid()->setPickList(str("供应商"), store.suppliers());
        grid()->setPickList(str("支出项目"), store.outsourcedItems());
        grid()->setPickList(str("单位"), store.units());
        grid()->setPickList(str("支出帐户"), store.accounts());
        grid()->setPickList(str("支出人"), store.handlers());
    });
}

void ExpenseEntryWindow::post()
{
    // -1 means the grid has no current row, so there is nothing to post.
    if (grid()->currentRow() < 0)
        return;
    if (!m_ctx.ui().ask(this, str("您是否确定要将支出进行过账?"), kInfo))
        return;
    // What is typed goes into the book.
    if (!grid()->save())
        return;
    // The store posts by key, so the row is named by its 编号, not by its position in the grid.
    const QVariant number = grid()->value(grid()->currentRow(), str("编号"));
    PostRefusal refusal = PostRefusal::None;
    // When attempt reports failure the method stops here and the grid is not reloaded.
    if (!m_ctx.attempt(this, [&] { refusal = ExpenseStore(m_ctx.db()).post(number); }))
        return;
    // A refusal is not a failure: the warning is shown and the list is still reloaded.
    if (refusal != PostRefusal::None)
        m_ctx.ui().message(this, postRefusalMessage(refusal), kInfo, MessageIcon::Warning);
    reload();
}

void ExpenseEntryWindow::openQuery()
{
    // Without the OpenExpenseQuery right the dialog is not opened.
    if (!m_ctx.allowed(Guarded::OpenExpenseQuery, this))
        return;
    // The dialog starts over the entry window's geometry, then is maximized; exec blocks until it
    // is closed.
    m_query->setGeometry(geometry());
    m_query->setWindowState(m_query->windowState() | Qt::WindowMaximized);
    m_query->exec();
}

ExpenseQueryWindow::ExpenseQueryWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("支出查询统计"), str("TzclocForm"), nullptr, {}, str("关闭 &X")}, parent), m_ctx(ctx)
{
    ListPage::Declaration d;
    d.objectName = str("ExpenseQueryPage");
    // One search over the expense book; false says its key does not repeat across rows.
    d.searches = {{ExpenseStore::bookQuery(), false}};
    d.listObjectName = str("LmGrid");
    d.listAccessibleName = str("支出");
    d.columns = Columns()
                    .text("日期").text("支出项目").footer("合计：").text("数量").text("单位").money("单价").money("金额").sum()
                    .money("已付金额").sum().text("支出类型").text("支出帐户").text("供应商").text("支出人", "经手人")
                    .text("备注").text("审核");
    // The unpaid test comes first, so an unpaid row gets its colour even when approved; rows
    // matching neither rule keep the grid's default colour.
    d.rowColors.rule = [](const QSqlRecord &row) -> std::optional<unsigned> {
        if (row.value(str("支出类型")).toString() == ExpenseStore::kUnpaid)
            return 0xFDD0D9;
        if (row.value(str("审核")).toString() == ExpenseStore::kApproved)
            return 0xC0DCC0;
        return std::nullopt;
    };
    // The detail grid loads the book rows of the current list record by its 编号 and is guarded by
    // the same right as the window.
    d.detail = ListPage::Detail{
        str("zcedit"),
        str("支出修改"),
        Columns()
            .text("日期")
            .text("支出项目")
            .text("数量")
            .text("单位")
            .money("单价")
            .money("金额")
            .money("已付金额")
            .text("支出类型")
            .pickList({ExpenseStore::kUnpaid, str("已付款")})
            .text("支出帐户")
            .text("供应商")
            .text("支出人", "经手人")
            .text("备注"),
        {},
        {},
        [](const QSqlRecord &current) { return ExpenseStore::bookRows(current.value(str("编号"))); },
        1,
        Guarded::OpenExpenseQuery};

    // Every command built here has writes set to false; its run returns an empty string on success
    // or the text of a refusal.
    auto command = [](const char *caption, const char *name, ListAction::Scope scope, std::function<QString(const QSqlRecord &)> run) {
        ListAction a;
        a.caption = str(caption);
        a.objectName = str(name);
        a.scope = scope;
        a.writes = false;
        a.run = std::move(run);
        return a;
    };
    // Scope None: runs without a selected row; search 0 is the only search declared above.
    ListAction search = command("查询 &L", "BitBtn1", ListAction::Scope::None, [this](const QSqlRecord &) {
        page()->runSearch(0);
        return QString();
    });
    // The search redraws the list itself, and edit only loads the detail grid, so neither asks for
    // a refresh afterwards.
    search.refreshAfter = false;
    ListAction change = command("修改", "BitBtn2", ListAction::Scope::CurrentRow, [this](const QSqlRecord &) { return edit(); });
    change.refreshAfter = false;
    // deleteBooked returning false yields the same approved-record message that refuse gives.
    ListAction remove = command("删除", "BitBtn3", ListAction::Scope::CurrentRow, [this](const QSqlRecord &row) {
        if (!ExpenseStore(m_ctx.db()).deleteBooked(row.value(str("编号"))))
            return str("支出记录已审核,不能再删除");
        // What was typed for it goes with it.
        editRow()->discardEdits();
        // Made read-only so the deleted row's leftover contents cannot be edited.
        editRow()->setReadOnly(true);
        return QString();
    });
    // Checked with isApproved, without deleting anything, and answered with the same text run
    // gives when deleteBooked fails.
    remove.refuse = [this](const QSqlRecord &row) {
        return ExpenseStore(m_ctx.db()).isApproved(row.value(str("编号"))) ? str("支出记录已审核,不能再删除") : QString();
    };
    remove.refusalCaption = QString();
    // Each command asks for the query's right again when it runs.
    change.right = remove.right = Guarded::OpenExpenseQuery;
    remove.question = str("您是否确定要删除这笔记录吗?");
    // Builds the approve and unapprove commands from one body, differing only in the flag passed
    // to setApproved.
    auto approval = [this, command](const char *caption, const char *name, bool approved) {
        ListAction a =
            command(caption, name, ListAction::Scope::CurrentRow, [this, approved](const QSqlRecord &row) {
                // Pending detail edits are saved first; if that save fails the approval is left as
                // it was and no message is returned.
                if (!settleEditRow())
                    return QString();
                ExpenseStore(m_ctx.db()).setApproved(row.value(str("编号")), approved);
                return QString();
            });
        a.right = Guarded::OpenExpenseQuery;
        return a;
    };
    d.actions = {search, change, remove, approval("审核", "BitBtn4", true), approval("反审核", "BitBtn5", false)};
    setPage(new ListPage(ctx, d));
    page()->list()->setAlternateRowColor(DataGrid::moneyGreen());
}

// The edit row is the list page's detail grid.
DataGrid *ExpenseQueryWindow::editRow() const
{
    return page()->detail();
}

void ExpenseQueryWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // Box zclx offers the two payment types, set again on each program-driven show.
    page()->filters()->control<PickBox>(str("zclx"))->setValues({ExpenseStore::kUnpaid, str("已付款")});
}

QString ExpenseQueryWindow::edit()
{
    DataGrid *row = editRow();
    // If the detail rows cannot be loaded, or none come back, the grid is left as setTable left it
    // and nothing else happens.
    if (!row->setTable(m_ctx.db(), page()->detailRows()) || row->rowCount() == 0)
        return {};
    // Only the first loaded row is checked; an approved one is locked and a warning is shown with
    // an empty caption.
    if (row->value(0, str("审核")).toString() == ExpenseStore::kApproved) {
        row->setReadOnly(true);
        m_ctx.ui().message(this, str("支出记录已审核,不能再修改"), QString(), MessageIcon::Warning);
        return {};
    }
    // An unapproved row is unlocked and focused on row 0 so typing goes straight into it.
    row->setReadOnly(false);
    row->setCurrentRow(0);
    row->setFocus();
    return {};
}

bool ExpenseQueryWindow::settleEditRow()
{
    // Its result decides whether an approval command goes on.
    return editRow()->save();
}

