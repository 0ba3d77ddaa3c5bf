/*
 * Shows the customers that have open orders and, for the customer in focus, two grids: its open
 * orders and its open receipts. Its one action, "自动核销", builds a WriteOffStore on the context's
 * database and runs settleAll over every open customer, showing a progress bar in the action's bar
 * only while the run lasts. After the run, a run that settled at least one pair queues the
 * ordersPaid signal, and a successful run reports how many pairs were settled and whether another
 * run would pair more.
 */
#include "money/writeoffwindow.h"

#include "app/appcontext.h"
#include "money/writeoffstore.h"
#include "ui/datagrid.h"
#include "ui/listpage.h"
#include "ui/uiservices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

QString customerOf(const QSqlRecord &row)
{
    // A row that lacks this column gives an empty name, so both detail grids would then ask for an
    // empty customer.
    return row.value(QStringLiteral("客户名称")).toString();
}

} // namespace

WriteOffWindow::WriteOffWindow(AppContext &ctx, QWidget *parent)
    : ListWindow(Frame{str("业务、收款核销"), str("TskhxForm"), nullptr, {}, str("关闭&X")}, parent), m_ctx(ctx),
      m_progress(new QProgressBar)
{
    ListPage::Declaration d;
    d.objectName = str("WriteOffPage");
    d.searches = {{WriteOffStore::customersQuery(), false}};
    d.listObjectName = str("khgrid");
    d.listAccessibleName = str("客户");
    d.columns = Columns().text("客户名称").width(320);
    // Both detail grids rebuild their statements from the focused list row through customerOf, so
    // they follow the focus in the customer list.
    d.detail = ListPage::Detail{str("ywgrid"),
                                str("未收款业务单"),
                                Columns()
                                    .text("送货单号", "业务单号").footer("合计")
                                    .money("总金额", "应收金额").sum()
                                    .money("已收金额").sum(),
                                [](const QSqlRecord &row) { return WriteOffStore::openOrders(customerOf(row)); },
                                {},
                                {},
                                0};
    d.sideDetail = ListPage::Detail{str("skgrid"),
                                    str("未核销收款"),
                                    Columns()
                                        .text("日期", "收款日期").footer("合计")
                                        .money("金额", "收款金额").sum()
                                        .money("已核销", "已核销金额").sum(),
                                    [](const QSqlRecord &row) { return WriteOffStore::openReceipts(customerOf(row)); },
                                    {},
                                    {},
                                    0};
    d.bars = {{str("run"), {}}};
    ListAction run;
    run.caption = str("自动核销&Z");
    run.objectName = str("zdhx");
    // The action needs no selected row; its lambda ignores the record it is given.
    run.scope = ListAction::Scope::None;
    run.bar = str("run");
    run.right = Guarded::RunWriteOff;
    // Each customer's pairs are their own transaction; the run is not one.
    run.writes = false;
    run.run = [this](const QSqlRecord &) { return settle(); };
    d.actions = {run};
    setPage(new ListPage(ctx, d));

    m_progress->setObjectName(str("ProgressBar1"));
    m_progress->setMinimumWidth(300);
    m_progress->hide();
    // The bar sits hidden in the action's bar and is shown only while settle() runs.
    page()->addToBar(str("run"), m_progress);
}

QString WriteOffWindow::settle()
{
    WriteOffStore store(m_ctx.db());
    m_progress->setValue(0);
    m_progress->show();
    // Only the return of settleAll assigns this; if the attempt fails first, it keeps its zero
    // counts.
    WriteOffStore::Outcome outcome;
    QElapsedTimer shown;
    shown.start();
    const bool ok = m_ctx.attempt(this, [&] {
        outcome = store.settleAll([&](int done, int total) {
            // Drawn a few times a second: drawing after each of thousands of customers would
            // take longer than settling them.
            if (done < total && shown.elapsed() < 40)
                return true;
            // The 40 ms window counts from the last draw; the final call, with done equal to
            // total, always draws.
            shown.restart();
            m_progress->setMaximum(total);
            m_progress->setValue(done);
            // Input events are left queued, so the bar repaints but a click cannot start another
            // action in the middle of a run.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    });
    m_progress->hide();
    m_progress->setValue(0);
    if (outcome.pairs > 0)
        QMetaObject::invokeMethod(this, &WriteOffWindow::ordersPaid, Qt::QueuedConnection);
    // A failed attempt gets no summary message.
    if (!ok)
        return {};
    QString text = str("已核销.(如有收款未核销，请再按自动核销!)");
    text += str("\n本次核销 %1 笔。").arg(outcome.pairs);
    text += outcome.moreToSettle ? str("还有收款可以核销，请再按一次自动核销。") : str("已没有可以核销的收款。");
    m_ctx.ui().message(this, text, str("信息"), MessageIcon::Information);
    return {};
}
