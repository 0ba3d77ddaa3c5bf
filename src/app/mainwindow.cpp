/*
 * Builds and runs the program's main window: a login dialog first, then a menu bar, a toolbar with
 * two pop-up buttons, a side group bar and a flow panel of buttons, all built once by buildPanels.
 * Every menu item and button is a QAction from entry. Its path runs through openEntry, which
 * checks the right of a guarded item, to open, which makes each child window once through made and
 * keeps it for later openings. A one-minute timer and signals from some child windows keep three
 * open-work counters current. Every close backs up the database into the day's folder and prunes
 * older copies, unless the file was found damaged.
 */
#include "app/mainwindow.h"

#include "list/tickedrows.h"

#include "analysis/deliverystatisticswindow.h"
#include "analysis/materialstatisticswindow.h"
#include "analysis/profitwindow.h"
#include "app/appcontext.h"
#include "app/backupwindow.h"
#include "app/chequewindow.h"
#include "app/companywindow.h"
#include "app/helpwindow.h"
#include "app/loginwindow.h"
#include "app/restorewindow.h"
#include "app/settingswindow.h"
#include "app/userstore.h"
#include "app/userswindow.h"
#include "app/workcounters.h"
#include "backup/backupgenerations.h"
#include "backup/databackup.h"
#include "customers/customerregisterwindow.h"
#include "db/database.h"
#include "history/historywindow.h"
#include "materials/materialswindow.h"
#include "materials/materialusagewindow.h"
#include "money/bankaccountswindow.h"
#include "money/expensewindows.h"
#include "money/moneylistwindow.h"
#include "money/receiptswindow.h"
#include "money/statementwindow.h"
#include "money/writeoffwindow.h"
#include "orders/orderentrywindow.h"
#include "production/finishedgoodswindow.h"
#include "production/productionwindow.h"
#include "production/staffwindow.h"
#include "production/unitswindow.h"
#include "purchasing/purchaselistwindows.h"
#include "purchasing/purchasewindow.h"
#include "ui/uiservices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Two names of the help document; openHelp tries both, and the entry that opened it decides which
// name is tried first.
const char *const kHelpFile = "岚峤广告制作管理软件帮助.doc";
const char *const kSystemHelpFile = "岚峤广告招牌制作管理软件帮助.doc";

// Turns the plain UTF-8 char literals of this file, such as the help names and report captions,
// into QString.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// A centred bold label drawn from its own text, used as the connector between buttons of the flow
// panel.
QLabel *arrow(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #1d4f91; font-weight: bold; font-size: 15px;"));
    return label;
}

QLabel *downArrow()
{
    return arrow(QStringLiteral("┃\n┃\n▼"));
}

QLabel *upArrow()
{
    return arrow(QStringLiteral("▲\n┃\n┃"));
}

// A modal box with the program title, a fixed description of the program's scope and the database
// description it is given. The text can be selected with the mouse.
class AboutDialog : public QDialog
{
public:
    AboutDialog(const QString &database, QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("关于"));
        auto *title = new QLabel(MainWindow::programTitle());
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
        auto *text = new QLabel(QStringLiteral("广告招牌设计制作的业务管理：客户、业务单、制作、送货、物料、采购、收款、支出与报表。\n\n数据库：%1")
                                    .arg(database));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addWidget(buttons);
        setMinimumWidth(420);
    }
};

} // namespace

// Builds only the splitter, the status label and the timer; menus and panels wait for buildPanels.
// The queued connection runs the handler on a later pass of the event loop, after the login's
// paint has returned, so the panels are not built from inside the login's own event handling.
MainWindow::MainWindow(AppContext &ctx, QWidget *parent) : QMainWindow(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(programTitle());

    m_login = new LoginWindow(ctx, this);
    connect(
        m_login, &LoginWindow::drawn, this,
        [this] {
            buildPanels();
            // True only for a run begun by start(), which sets m_started while this window is
            // still hidden. On the showEvent path this window is already visible when the login is
            // drawn, so nothing is shown again.
            if (m_started && !isVisible()) {
                showMaximized();
                // The user may be typing into the login already: it stays in front, with the keys.
                m_login->raise();
                m_login->activateWindow();
            }
        },
        Qt::QueuedConnection);

    m_splitter = new QSplitter;
    setCentralWidget(m_splitter);
    // Who works on which database stays in view: menu hints and passing messages take the
    // status bar's left part only.
    m_where = new QLabel(QStringLiteral("数据库：%1").arg(ctx.db().target().describe()));
    m_where->setObjectName(QStringLiteral("whereLabel"));
    statusBar()->addPermanentWidget(m_where);

    // Runs in the event loop of whatever window is open, modal ones included.
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    // 60000 ms: the counters refresh once a minute, on top of the immediate refreshes wired from
    // child windows.
    m_timer3->setInterval(60000);
    connect(m_timer3, &QTimer::timeout, this, &MainWindow::RefreshWorkCounters);
    m_timer3->start();
}

MainWindow::~MainWindow() = default;

// Makes a QAction owned by this window that opens the target, checking the guard first when one is
// given. Its enabled state comes from isAvailable when it is made. The lambda captures target and
// guard by value, so each action keeps its own.
QAction *MainWindow::entry(const QString &text, Target target, std::optional<Guarded> guard)
{
    auto *action = new QAction(text, this);
    action->setEnabled(isAvailable(target));
    connect(action, &QAction::triggered, this, [this, target, guard] { openEntry(target, guard); });
    return action;
}

// Fills the menu bar with five menus and a quit action; called once, from buildPanels.
void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mcd"));

    QMenu *business = bar->addMenu(QStringLiteral("&A.业务管理"));
    business->addAction(entry(QStringLiteral("业务接单"), Target::OrderIntake));
    business->addAction(entry(QStringLiteral("业务制作"), Target::Production));
    business->addAction(entry(QStringLiteral("物料采购"), Target::Purchase));
    business->addAction(entry(QStringLiteral("库存报警查询"), Target::StockAlarm));

    QMenu *money = bar->addMenu(QStringLiteral("&B.应收应付"));
    money->addAction(entry(QStringLiteral("收款登记"), Target::Receipts));
    money->addAction(entry(QStringLiteral("收款核销"), Target::WriteOff));
    money->addAction(entry(QStringLiteral("支出登记"), Target::Expenses));
    money->addAction(entry(QStringLiteral("支票打印"), Target::Cheques));

    QMenu *reports = bar->addMenu(QStringLiteral("&C.统计报表"));
    // The six money reports share one right, checked each time one of them is chosen, not when the
    // menu is built.
    const Guarded stat = Guarded::OpenStatisticsReport;
    reports->addAction(entry(QStringLiteral("客户对账单"), Target::CustomerStatement, stat));
    reports->addAction(entry(QStringLiteral("实收一览表"), Target::ReceiptList, stat));
    reports->addAction(entry(QStringLiteral("支出一览表"), Target::ExpenseList, stat));
    reports->addAction(entry(QStringLiteral("业绩明细表"), Target::PerformanceDetail, stat));
    reports->addAction(entry(QStringLiteral("业绩汇总表"), Target::PerformanceSummary, stat));
    reports->addAction(entry(QStringLiteral("收支经手人一览表"), Target::HandlerList, stat));
    reports->addSeparator();
    reports->addAction(entry(QStringLiteral("制作物料统计表"), Target::MaterialStatistics));
    reports->addAction(entry(QStringLiteral("物料采购对账单"), Target::PurchaseStatement));

    QMenu *base = bar->addMenu(QStringLiteral("&D.基础资料"));
    base->addAction(entry(QStringLiteral("公司资料"), Target::Company));
    base->addAction(entry(QStringLiteral("用户管理"), Target::Users, Guarded::OpenUsers));
    base->addAction(entry(QStringLiteral("员工资料"), Target::Staff));
    base->addAction(entry(QStringLiteral("客户资料"), Target::CustomerRegister, Guarded::OpenCustomerRegister));
    base->addAction(entry(QStringLiteral("物料资料"), Target::MaterialMaster));
    base->addAction(entry(QStringLiteral("物料单位"), Target::Units));
    base->addAction(entry(QStringLiteral("银行账户"), Target::BankAccounts, Guarded::OpenBankAccounts));

    QMenu *system = bar->addMenu(QStringLiteral("&E.系统"));
    system->addAction(entry(QStringLiteral("帮助"), Target::Help));
    system->addAction(entry(QStringLiteral("系统设置"), Target::Settings));
    system->addSeparator();
    system->addAction(entry(QStringLiteral("数据备份"), Target::Backup));
    system->addAction(entry(QStringLiteral("数据恢复"), Target::Restore, Guarded::OpenRestore));
    system->addAction(entry(QStringLiteral("操作日志"), Target::HistoryLog, Guarded::OpenHistoryLog));
    system->addSeparator();
    system->addAction(entry(QStringLiteral("关于"), Target::About));
    system->addAction(entry(QStringLiteral("计算器"), Target::Calculator));

    // Each entry of a menu answers a key of its own once the menu is open: 1 to 9, then A on.
    for (QMenu *menu : {business, money, reports, base, system}) {
        int n = 0;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            // Example: the first nine entries get 1 to 9 (n = 0 gives '1'), the tenth (n = 9) gets
            // 'A', the eleventh 'B'. Separators are skipped and use up no key, so in 统计报表 the
            // entry just after the separator is the seventh and gets '7'.
            const QChar key = n < 9 ? QChar(u'1' + n) : QChar(u'A' + (n - 9));
            // The & marks the key as the entry's mnemonic, so 业务接单 becomes 业务接单(&1).
            a->setText(QStringLiteral("%1(&%2)").arg(a->text(), key));
            ++n;
        }
    }

    QAction *quit = bar->addAction(QStringLiteral("&X.退出"));
    quit->setObjectName(QStringLiteral("quitMenu"));
    // This quit asks first. Like the toolbar's 退出, it ends through close(), so it too reaches
    // closeEvent and the exit backup.
    connect(quit, &QAction::triggered, this, [this] {
        if (m_ctx.ui().ask(this, QStringLiteral("您是否确定退出系统?"), QStringLiteral("信息")))
            close();
    });
}

// Adds a fixed toolbar of text-only buttons with a few common entries. A spacer then pushes the
// two pop-up buttons to its right end.
void MainWindow::buildToolbar()
{
    QToolBar *tools = addToolBar(QStringLiteral("工具栏"));
    tools->setObjectName(QStringLiteral("toolbar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(entry(QStringLiteral("物料资料"), Target::MaterialMaster));
    tools->addAction(entry(QStringLiteral("数据备份"), Target::Backup));
    tools->addAction(entry(QStringLiteral("数据恢复"), Target::Restore, Guarded::OpenRestore));
    tools->addAction(entry(QStringLiteral("帮助"), Target::Help));
    QAction *quit = tools->addAction(QStringLiteral("退出"));
    // Closes at once without the question the menu bar's &X.退出 asks.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tools->addWidget(spacer);

    // The two buttons with pop-up menus.
    m_statisticsButton = new QPushButton(QStringLiteral("统计报表 &R"));
    m_statisticsButton->setObjectName(QStringLiteral("statisticsButton"));
    m_statisticsPopup = new QMenu(QStringLiteral("统计报表"), this);
    // Each pair is the caption shown and the report kind handed on. The kind is always the 制作
    // name; deliveryStatisticsWindow decides from it whether a delivery window exists for that
    // kind.
    const QList<QPair<const char *, const char *>> modes = {
        {"送货对账单", "制作对账单"},
        {"送货统计报表(客户、月份)", "制作统计报表(客户、月份)"},
        {"送货统计报表(客户)", "制作统计报表(客户)"},
        {"送货统计报表(车牌、月份)", "制作统计报表(车牌、月份)"},
        {"送货统计报表(车牌)", "制作统计报表(车牌)"},
        {"送货统计报表(业务员、月份)", "制作统计报表(业务员、月份)"},
        {"送货统计报表(业务员)", "制作统计报表(业务员)"},
        {"送货统计报表(月份)", "制作统计报表(月份)"},
    };
    for (const auto &[caption, mode] : modes) {
        // Each entry writes its report kind into the window before opening it.
        auto *a = new QAction(str(caption), this);
        a->setData(str(mode));
        // kind is captured as a QString of its own, so each action keeps its own report kind after
        // the loop ends.
        connect(a, &QAction::triggered, this, [this, kind = str(mode)] {
            // The statistics of deliveries group as the entry says; the statement is the
            // material list.
            if (DeliveryStatisticsWindow *w = deliveryStatisticsWindow(kind)) {
                showListWindow(w);
                return;
            }
            // When there is no delivery grouping, the kind is set on the shared material
            // statistics window (made now if needed) before openEntry shows it with no guard.
            made(m_materialStatistics)->setReportKind(kind);
            openEntry(Target::MaterialStatistics);
        });
        m_statisticsPopup->addAction(a);
    }
    m_statisticsPopup->addAction(entry(QStringLiteral("利润统计"), Target::Profit));
    // The button checks the statistics right itself before the popup appears; see
    // showStatisticsPopup.
    connect(m_statisticsButton, &QPushButton::clicked, this, &MainWindow::showStatisticsPopup);
    tools->addWidget(m_statisticsButton);

    m_systemButton = new QPushButton(QStringLiteral("系统 &S"));
    m_systemButton->setObjectName(QStringLiteral("systemButton"));
    m_systemPopup = new QMenu(QStringLiteral("系统"), this);
    // This help tries the two file names in the other order from the menus' 帮助; see openHelp.
    m_systemPopup->addAction(entry(QStringLiteral("帮助"), Target::HelpFromSystemMenu));
    m_systemPopup->addAction(entry(QStringLiteral("用户管理"), Target::Users));
    m_systemPopup->addAction(entry(QStringLiteral("公司资料"), Target::Company));
    // Opens the same material window as 物料资料 with setDiscountShown(true). open sets the flag on
    // every opening, so the plain entries switch it off again.
    m_systemPopup->addAction(
        entry(QStringLiteral("商品资料"), Target::MaterialMasterWithDiscount, Guarded::OpenGoodsFromSystemPopup));
    m_systemPopup->addAction(entry(QStringLiteral("员工资料"), Target::Staff));
    m_systemPopup->addAction(entry(QStringLiteral("计算器"), Target::Calculator));
    m_systemPopup->addAction(entry(QStringLiteral("关于"), Target::About));
    connect(m_systemButton, &QPushButton::clicked, this, &MainWindow::showSystemPopup);
    tools->addWidget(m_systemButton);
}

// Builds the left-hand QToolBox of seven pages. Each page is a column of flat buttons, each of
// which triggers an action from entry.
QWidget *MainWindow::buildGroupBar()
{
    auto *bar = new QToolBox;
    bar->setObjectName(QStringLiteral("RzGroupBar1"));
    bar->setMinimumWidth(170);
    auto group = [&](const QString &title, const QList<QAction *> &items) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setSpacing(2);
        for (QAction *a : items) {
            // A flat push button shows its action's text left-aligned, like a list of links.
            auto *b = new QPushButton(a->text());
            b->setFlat(true);
            // The enabled state is copied once, when the page is built; nothing links it to later
            // changes of the action.
            b->setEnabled(a->isEnabled());
            b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; }"
                                            "QPushButton:hover:enabled { background: #dce7f5; }"));
            // The click triggers the action itself, so the same guard and the same path through
            // openEntry apply as in the menus.
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
            layout->addWidget(b);
        }
        layout->addStretch();
        bar->addItem(page, title);
    };
    const Guarded stat = Guarded::OpenStatisticsReport;
    group(QStringLiteral("业务接单"), {entry(QStringLiteral(" 业务接单"), Target::OrderIntake),
                                   entry(QStringLiteral(" 业务记录查询"), Target::OrderRecords)});
    group(QStringLiteral("业务制作"), {entry(QStringLiteral(" 业务制作"), Target::Production),
                                   entry(QStringLiteral(" 业务制作记录查询"), Target::ProductionRecords),
                                   entry(QStringLiteral(" 成品管理"), Target::FinishedGoods),
                                   entry(QStringLiteral(" 制作物料登记"), Target::MaterialUsage),
                                   entry(QStringLiteral(" 制作物料统计表"), Target::MaterialStatistics)});
    group(QStringLiteral("应收应付"), {entry(QStringLiteral(" 收款登记"), Target::Receipts),
                                   entry(QStringLiteral(" 支出登记"), Target::Expenses),
                                   entry(QStringLiteral(" 收款核销"), Target::WriteOff),
                                   entry(QStringLiteral(" 支票打印"), Target::Cheques)});
    group(QStringLiteral("物料采购"), {entry(QStringLiteral(" 物料采购"), Target::Purchase),
                                   entry(QStringLiteral(" 物料采购记录查询"), Target::PurchaseRecords),
                                   entry(QStringLiteral(" 库存报警查询"), Target::StockAlarm),
                                   entry(QStringLiteral(" 物料采购对账单"), Target::PurchaseStatement)});
    group(QStringLiteral("统计报表"), {entry(QStringLiteral(" 客户对账单"), Target::CustomerStatement, stat),
                                   entry(QStringLiteral(" 实收一览表"), Target::ReceiptList, stat),
                                   entry(QStringLiteral(" 支出一览表"), Target::ExpenseList, stat),
                                   entry(QStringLiteral(" 业绩明细表"), Target::PerformanceDetail, stat),
                                   entry(QStringLiteral(" 业绩汇总表"), Target::PerformanceSummary, stat),
                                   entry(QStringLiteral(" 收支经手人一览表"), Target::HandlerList, stat),
                                   entry(QStringLiteral(" 制作物料统计表"), Target::MaterialStatistics),
                                   entry(QStringLiteral(" 物料采购对账单"), Target::PurchaseStatement)});
    group(QStringLiteral("基础资料"),
          {entry(QStringLiteral(" 公司资料"), Target::Company),
           entry(QStringLiteral(" 客户资料"), Target::CustomerRegister, Guarded::OpenCustomerRegister),
           entry(QStringLiteral(" 员工资料"), Target::Staff),
           entry(QStringLiteral(" 用户管理"), Target::Users, Guarded::OpenUsers),
           entry(QStringLiteral(" 物料资料"), Target::MaterialMaster), entry(QStringLiteral(" 单位资料"), Target::Units),
           entry(QStringLiteral(" 银行帐户"), Target::BankAccounts, Guarded::OpenBankAccounts)});
    group(QStringLiteral("系统设置"),
          {entry(QStringLiteral(" 系统设置"), Target::Settings),
           entry(QStringLiteral(" 数据备份"), Target::Backup),
           entry(QStringLiteral(" 数据恢复"), Target::Restore, Guarded::OpenRestore),
           entry(QStringLiteral(" 关于"), Target::About), entry(QStringLiteral(" 帮助"), Target::Help),
           entry(QStringLiteral(" 计算器"), Target::Calculator)});
    return bar;
}

// Draws the work flow as a grid of buttons joined by arrow labels. Below the grid come a dashed
// line, the three open-work counters, and above them all a first-steps hint that starts hidden.
QWidget *MainWindow::buildFlowPanel()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setStyleSheet(QStringLiteral(
        "#Panel2 { background: #f4f7fb; }"
        "QToolButton { min-width: 120px; min-height: 56px; font-size: 15px; border: 1px solid #8aa6cc;"
        "  border-radius: 6px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dce7f5); }"
        "QToolButton:hover { background: #cfe0f7; } QToolButton:disabled { color: #8a8a8a; background: #eeeeee; }"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    auto button = [&](const QString &text, Target target, int row, int col, std::optional<Guarded> guard = std::nullopt) {
        auto *b = new QToolButton;
        b->setDefaultAction(entry(text, target, guard));
        // Buttons sit on even cells (row*2, col*2) so that the odd cells between them can hold
        // arrows. Example: 业务接单 at (0, 1) lands in cell (0, 2), with arrows in (0, 1) and (0, 3)
        // on either side.
        grid->addWidget(b, row * 2, col * 2);
    };
    const QString right = QStringLiteral("——＞");
    button(QStringLiteral("客户资料"), Target::CustomerRegister, 0, 0, Guarded::OpenCustomerRegister);
    grid->addWidget(arrow(right), 0, 1);
    button(QStringLiteral("业务接单"), Target::OrderIntake, 0, 1);
    grid->addWidget(arrow(right), 0, 3);
    button(QStringLiteral("收款登记"), Target::Receipts, 0, 2);
    grid->addWidget(arrow(right), 0, 5);
    button(QStringLiteral("收款核销"), Target::WriteOff, 0, 3);
    // Cell (1, 2) lies between 业务接单 in (0, 2) and 业务制作 in (2, 2).
    grid->addWidget(downArrow(), 1, 2);
    button(QStringLiteral("物料资料"), Target::MaterialMaster, 1, 0);
    // In row 2 of the grid: 物料资料 in (2, 0), 业务制作 in (2, 2) and 制作物料登记 in (2, 4), with arrows in
    // (2, 1) and (2, 3).
    grid->addWidget(arrow(right), 2, 1);
    button(QStringLiteral("业务制作"), Target::Production, 1, 1);
    grid->addWidget(arrow(right), 2, 3);
    button(QStringLiteral("制作物料登记"), Target::MaterialUsage, 1, 2);
    // Row 3 joins row 2 to row 4. The up arrow runs from 物料采购 in (4, 0) to 物料资料 in (2, 0); the
    // down arrows lead to 成品送货/退货 in (4, 2) and 支出登记 in (4, 4).
    grid->addWidget(upArrow(), 3, 0);
    grid->addWidget(downArrow(), 3, 2);
    grid->addWidget(downArrow(), 3, 4);
    button(QStringLiteral("物料采购"), Target::Purchase, 2, 0);
    button(QStringLiteral("成品送货/退货"), Target::FinishedGoods, 2, 1);
    button(QStringLiteral("支出登记"), Target::Expenses, 2, 2);

    // A 2-pixel dashed line between the flow buttons and the counters.
    auto *line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("border-top: 2px dashed #8aa6cc;"));

    // The value labels stay empty until RefreshWorkCounters writes the numbers into them.
    auto counter = [](const char *name) {
        auto *label = new QLabel;
        label->setObjectName(str(name));
        label->setMinimumWidth(60);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("color: #c0392b; font-size: 18px; font-weight: bold;"));
        return label;
    };
    m_wzz = counter("wzz");
    m_wscp = counter("wscp");
    m_wsk = counter("wsk");
    auto *counters = new QHBoxLayout;
    auto add = [&](const QString &caption, QLabel *value, const QString &unit) {
        auto *c = new QLabel(caption);
        c->setStyleSheet(QStringLiteral("font-size: 15px;"));
        counters->addWidget(c);
        counters->addWidget(value);
        counters->addWidget(new QLabel(unit));
        counters->addSpacing(30);
    };
    add(QStringLiteral("未制作业务："), m_wzz, QStringLiteral("笔"));
    add(QStringLiteral("未送货成品："), m_wscp, QStringLiteral("件"));
    add(QStringLiteral("未收款业务："), m_wsk, QStringLiteral("笔"));
    counters->addStretch();

    m_firstSteps = new QLabel(QStringLiteral("第一次使用：请先在“基础资料 → 公司资料”中填写公司名称，"
                                             "再到“用户管理”为 A 设置密码并增加用户。详见“系统 → 帮助”。"));
    m_firstSteps->setObjectName(QStringLiteral("firstStepsHint"));
    m_firstSteps->setWordWrap(true);
    m_firstSteps->setStyleSheet(QStringLiteral("color: #1f4e8c; background: #fff8d6; border: 1px solid #e0c872;"
                                               " padding: 6px; font-size: 14px;"));
    // Shown only by updateFirstSteps, when the company's 中文名称 is blank.
    m_firstSteps->hide();

    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->addWidget(m_firstSteps);
    outer->addSpacing(12);
    outer->addLayout(grid);
    outer->addSpacing(24);
    outer->addWidget(line);
    outer->addSpacing(12);
    outer->addLayout(counters);
    outer->addStretch();
    return panel;
}

// Called from the login's first drawing, showEvent, afterLogin, updateFirstSteps and
// RefreshWorkCounters; the flag lets only the first call build, so the menus and panels are never
// doubled. Members such as m_wzz and m_firstSteps exist only after that first call.
void MainWindow::buildPanels()
{
    if (m_panelsBuilt)
        return;
    m_panelsBuilt = true;
    buildMenu();
    buildToolbar();
    m_splitter->addWidget(buildGroupBar());
    m_splitter->addWidget(buildFlowPanel());
    // Only the flow panel grows when the window is resized; 200 and 800 are the starting pixel
    // widths of the two sides.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({200, 800});
}

// With m_loginOnShow false, the first show builds the panels and nothing more. With it true, the
// first show starts the login once; m_started keeps later shows (after minimising, say) from
// starting it again, and start() has already set it.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_loginOnShow)
        buildPanels();
    if (m_started || !m_loginOnShow)
        return;
    m_started = true;
    // After the window is on screen: the login is modal over it.
    QTimer::singleShot(0, this, [this] {
        // A refused login closes the main window, which still goes through closeEvent and its
        // backup.
        if (!runLogin()) {
            close();
            return;
        }
        afterLogin();
    });
}

// The other way in: the login runs before this window is shown. The window is then shown maximised
// when the login is first drawn (see the constructor) or, failing that, once the login is
// accepted. Returns false after a refused login, when the window has already been closed. Setting
// m_started first keeps showEvent from starting a second login.
bool MainWindow::start()
{
    m_started = true;
    // Where it would be over this window, which is shown once the login is drawn.
    m_login->adjustSize();
    m_login->move(geometry().center() - m_login->rect().center());
    if (!runLogin()) {
        close();
        return false;
    }
    // Covers a login accepted before the drawn handler got to show this window.
    if (!isVisible())
        showMaximized();
    afterLogin();
    return true;
}

// exec blocks in a nested event loop until the login accepts or rejects.
bool MainWindow::runLogin()
{
    return m_login->exec() == QDialog::Accepted;
}

void MainWindow::afterLogin()
{
    // Order matters: offerFirstManager needs the logged-in name and user id, and the status label
    // is rewritten last with the user's name.
    buildPanels();
    // The settings of 系统设置 as the run starts with them; the windows keep these for the run.
    m_ctx.attempt(this, [&] { m_ctx.reloadCompany(); });
    // Ticks left by a program that ended without clearing them (a crash, a power cut).
    m_ctx.attempt(this, [this] { TickedRows::forgetOlderThan(m_ctx.db(), m_ctx.now().addDays(-7)); });
    offerFirstManager();
    updateFirstSteps();
    RefreshWorkCounters();
    // An empty result means the day's backup folder could not be made. It is stored either way,
    // and backupOnExit tries again when it finds it empty.
    const QString folder = prepareDayBackupFolder(m_ctx.dataDir(), m_ctx.today());
    m_ctx.setDayBackupFolder(folder);
    if (folder.isEmpty())
        m_ctx.ui().message(this, QStringLiteral("无法建立备份文件夹：%1")
                                     .arg(QDir::toNativeSeparators(QDir(m_ctx.dataDir()).filePath(QStringLiteral("数据备份")))),
                           QStringLiteral("信息"), MessageIcon::Warning);
    // The status label now names the user as well as the database.
    m_where->setText(QStringLiteral("用户：%1    数据库：%2").arg(m_ctx.loginName(), m_ctx.db().target().describe()));
}

// The hint is shown only when the company record is read and its 中文名称 is blank after trimming. A
// failed read or no record leaves it hidden.
void MainWindow::updateFirstSteps()
{
    buildPanels();
    std::optional<CompanyRecord> company;
    m_ctx.attempt(this, [&] { company = CompanyStore(m_ctx.db()).load(); });
    m_firstSteps->setVisible(company && company->text(QStringLiteral("中文名称")).trimmed().isEmpty());
}

void MainWindow::offerFirstManager()
{
    // A database from before the first manager existed: nobody could ever give a right. A is
    // asked once (the answer is remembered beside the data) whether to become the manager.
    if (m_ctx.loginName() != QLatin1String("A"))
        return;
    // Starts true, so a failed read counts as having a manager and nothing is offered.
    bool hasManager = true;
    if (!m_ctx.attempt(this, [&] { hasManager = UserStore(m_ctx.db()).hasManager(); }) || hasManager)
        return;
    // The remembered answer lives in signshop.ini in the data folder, under a key built from the
    // database description, so each database is asked once.
    QSettings asked(QDir(m_ctx.dataDir()).filePath(QStringLiteral("signshop.ini")), QSettings::IniFormat);
    const QString key = QStringLiteral("firstManagerAsked/") + m_ctx.db().target().describe();
    if (asked.value(key).toBool())
        return;
    // Marked before the question, so it is not asked again whether the answer is yes or no.
    asked.setValue(key, true);
    if (m_ctx.ui().ask(this,
                       QStringLiteral("还没有任何用户有“管理”权限，没有人能设置其他用户的权限。\n是否让用户 A 成为管理员？"),
                       QStringLiteral("信息")))
        m_ctx.attempt(this, [this] { UserStore(m_ctx.db()).makeManager(m_ctx.currentUserId()); });
}

// Every close runs the backup, and the close is accepted whether or not the backup worked.
void MainWindow::closeEvent(QCloseEvent *event)
{
    backupOnExit();
    event->accept();
}

void MainWindow::backupOnExit()
{
    // A copy of a damaged file would fail its own check and leave the last good copy anyway;
    // the login has told the user what to do.
    if (m_ctx.fileFoundDamaged())
        return;
    // The folder of the day the run started; a run left from the login window makes it now.
    QString folder = m_ctx.dayBackupFolder();
    if (folder.isEmpty())
        folder = prepareDayBackupFolder(m_ctx.dataDir(), m_ctx.today());
    // Last fallback: a path under 数据备份 named after today's date in yyyyMMdd form, built without
    // making the folder.
    if (folder.isEmpty())
        folder = QDir(m_ctx.dataDir()).filePath(QStringLiteral("数据备份/") + m_ctx.today().toString(QStringLiteral("yyyyMMdd")));
    // Silent when it works; a failed copy is told, since the shop counts on it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The copy is made and recorded first, then older generations are pruned against today; a
        // throw from the copy skips the pruning.
        DataBackup(m_ctx.db()).backupAndRecord(folder, m_ctx.now());
        BackupGenerations::of(m_ctx.db(), m_ctx.dataDir()).prune(m_ctx.today());
        // The cursor is restored on both paths, and before the message box, so no box is shown
        // under a wait cursor.
        QApplication::restoreOverrideCursor();
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        m_ctx.ui().message(this, e.message(), QStringLiteral("信息"), MessageIcon::Warning);
    }
}

// Called by the timer, by the wired child windows and after the login. buildPanels comes first
// because the labels exist only after it, so a timer tick during a long login builds the panels
// early. The labels are cleared first, so a failed read leaves them empty rather than showing old
// numbers.
void MainWindow::RefreshWorkCounters()
{
    buildPanels();
    m_wzz->clear();
    m_wscp->clear();
    m_wsk->clear();
    WorkCounts counts;
    bool ok = true;
    try {
        counts = countOpenWork(m_ctx.db());
    } catch (const DbError &e) {
        // A timer must not pile up message boxes; the status bar says what went wrong.
        statusBar()->showMessage(QStringLiteral("无法读取待办数量：%1").arg(e.message()));
        ok = false;
    }
    if (!ok)
        return;
    m_wzz->setText(QString::number(counts.notProduced));
    m_wscp->setText(QString::number(counts.notDelivered));
    m_wsk->setText(QString::number(counts.notPaid));
}

// Lists the targets that open has a branch for; any other Target value gives a disabled action.
bool MainWindow::isAvailable(Target target) const
{
    switch (target) {
    case Target::OrderIntake:
    case Target::OrderRecords:
    case Target::Users:
    case Target::Company:
    case Target::Settings:
    case Target::BankAccounts:
    case Target::Staff:
    case Target::Units:
    case Target::Production:
    case Target::ProductionRecords:
    case Target::FinishedGoods:
    case Target::WriteOff:
    case Target::Receipts:
    case Target::CustomerStatement:
    case Target::ReceiptList:
    case Target::ExpenseList:
    case Target::PerformanceDetail:
    case Target::PerformanceSummary:
    case Target::HandlerList:
    case Target::MaterialMaster:
    case Target::MaterialMasterWithDiscount:
    case Target::MaterialUsage:
    case Target::Purchase:
    case Target::PurchaseRecords:
    case Target::StockAlarm:
    case Target::PurchaseStatement:
    case Target::CustomerRegister:
    case Target::Expenses:
    case Target::Backup:
    case Target::Restore:
    case Target::HistoryLog:
    case Target::Cheques:
    case Target::About:
    case Target::Help:
    case Target::HelpFromSystemMenu:
    case Target::Calculator:
    case Target::MaterialStatistics:
    case Target::Profit:
        return true;
    default:
        return false;
    }
}

// A guarded entry asks m_ctx.allowed each time, with this window. A refusal ends here, before any
// window is made.
void MainWindow::openEntry(Target target, std::optional<Guarded> guard)
{
    if (guard && !m_ctx.allowed(*guard, this))
        return;
    open(target);
}

namespace {

// What the counters count changes in these windows: the counters follow at once, not at the
// next minute.
void wire(MainWindow *, QWidget *) {}
// The static type passed by made picks the overload at compile time; a window type with no
// overload of its own matches the empty QWidget version and is not wired.
void wire(MainWindow *main, ProductionWindow *w)
{
    QObject::connect(w, &ProductionWindow::workChanged, main, &MainWindow::RefreshWorkCounters);
}
void wire(MainWindow *main, FinishedGoodsWindow *w)
{
    QObject::connect(w, &FinishedGoodsWindow::goodsChanged, main, &MainWindow::RefreshWorkCounters);
}
void wire(MainWindow *main, WriteOffWindow *w)
{
    QObject::connect(w, &WriteOffWindow::ordersPaid, main, &MainWindow::RefreshWorkCounters);
}
void wire(MainWindow *main, RestoreWindow *w)
{
    QObject::connect(w, &RestoreWindow::dataRestored, main, &MainWindow::RefreshWorkCounters);
}

} // namespace

// Makes the window on first use, with the context and this window as parent, and wires its signals
// once. It writes the pointer member passed by reference and returns the same object from then on,
// so a window keeps its state between openings.
template <class W> W *MainWindow::made(W *&window)
{
    if (!window) {
        window = new W(m_ctx, this);
        wire(this, window);
    }
    return window;
}

MaterialStatisticsWindow *MainWindow::materialStatisticsWindow()
{
    return made(m_materialStatistics);
}

// Returns null when the report kind has no delivery grouping. Otherwise it keeps one window per
// report kind in m_deliveryStatistics, made on first request. The lookup by operator[] inserts a
// null entry, which the check then fills.
DeliveryStatisticsWindow *MainWindow::deliveryStatisticsWindow(const QString &reportKind)
{
    const auto grouping = AnalysisStore::deliveryGrouping(reportKind);
    if (!grouping)
        return nullptr;
    DeliveryStatisticsWindow *&w = m_deliveryStatistics[reportKind];
    if (!w)
        w = new DeliveryStatisticsWindow(m_ctx, *grouping, this);
    return w;
}

MoneyListWindow *MainWindow::moneyList(Target target)
{
    // Maps each of the five money-list targets to its list. at() throws std::out_of_range for any
    // other target; open calls this only with these five.
    static const std::map<Target, MoneyLists::Member> members = {
        {Target::ReceiptList, MoneyLists::Member::Receipts},
        {Target::ExpenseList, MoneyLists::Member::Expenses},
        {Target::PerformanceDetail, MoneyLists::Member::PerformanceDetail},
        {Target::PerformanceSummary, MoneyLists::Member::PerformanceSummary},
        {Target::HandlerList, MoneyLists::Member::Handlers}};
    // One window per target, made on first request through the same operator[] pattern.
    MoneyListWindow *&window = m_moneyLists[target];
    if (!window)
        window = new MoneyListWindow(m_ctx, members.at(target), this);
    return window;
}

// Targets opened with exec() (users, company, settings, customer register, backup, restore) are
// modal and return when closed. The list windows go through showListWindow, the help window and
// calculator do not block, and the About box is made anew each time.
void MainWindow::open(Target target)
{
    switch (target) {
    case Target::OrderIntake:
        // Intake and records share one order window: intake shows page 0, records page 1.
        made(m_orders)->showPage(0);
        showListWindow(made(m_orders));
        break;
    case Target::OrderRecords:
        made(m_orders)->showPage(1);
        showListWindow(made(m_orders));
        break;
    case Target::Users:
        made(m_users)->exec();
        break;
    case Target::Company:
        made(m_company)->exec();
        // The company dialog may have just filled in the company name, so the hint is checked
        // again after it closes.
        updateFirstSteps();
        break;
    case Target::Settings:
        made(m_settings)->exec();
        break;
    case Target::BankAccounts:
        showListWindow(made(m_banks));
        break;
    case Target::Staff:
        showListWindow(made(m_staff));
        break;
    case Target::Units:
        showListWindow(made(m_units));
        break;
    case Target::Production:
    // Both production targets open the same window in the same state.
    case Target::ProductionRecords:
        showListWindow(made(m_production));
        break;
    case Target::FinishedGoods:
        showListWindow(made(m_finishedGoods));
        break;
    case Target::WriteOff:
        showListWindow(made(m_writeOff));
        break;
    case Target::Receipts:
        showListWindow(made(m_receipts));
        break;
    case Target::CustomerStatement:
        showListWindow(made(m_statement));
        break;
    case Target::ReceiptList:
    case Target::ExpenseList:
    case Target::PerformanceDetail:
    case Target::PerformanceSummary:
    case Target::HandlerList:
        showListWindow(moneyList(target));
        break;
    case Target::CustomerRegister:
        made(m_register)->exec();
        break;
    case Target::Expenses:
        showListWindow(made(m_expenses));
        break;
    case Target::MaterialMaster:
    case Target::MaterialMasterWithDiscount:
        made(m_materials)->setDiscountShown(target == Target::MaterialMasterWithDiscount);
        showListWindow(made(m_materials));
        break;
    case Target::MaterialUsage:
        showListWindow(made(m_materialUsage));
        break;
    case Target::Purchase:
    case Target::PurchaseRecords:
        // Its lines pick their materials from the material window.
        if (!m_purchase)
            m_purchase = new PurchaseWindow(m_ctx, made(m_materials), this);
        // Entry opens the entry tab; records opens the browse tab of the same window.
        m_purchase->showTab(target == Target::Purchase ? PurchaseWindow::EntryTab : PurchaseWindow::BrowseTab);
        showListWindow(m_purchase);
        break;
    case Target::StockAlarm:
        showListWindow(made(m_stockAlarm));
        break;
    case Target::PurchaseStatement:
        showListWindow(made(m_purchaseStatement));
        break;
    case Target::Backup:
        made(m_backup)->exec();
        break;
    case Target::Restore:
        made(m_restore)->exec();
        break;
    case Target::HistoryLog:
        // The window asks for the right again itself.
        showListWindow(made(m_historyLog));
        break;
    case Target::Cheques:
        showListWindow(made(m_cheques));
        break;
    case Target::MaterialStatistics:
        showListWindow(made(m_materialStatistics));
        break;
    case Target::Profit:
        showListWindow(made(m_profit));
        break;
    // A stack object: a new dialog each time, destroyed when exec returns.
    case Target::About: {
        AboutDialog about(m_ctx.db().target().describe(), this);
        about.exec();
        break;
    }
    case Target::Help:
        // The menus' help tries kHelpFile before kSystemHelpFile; the system popup's help tries
        // them the other way round.
        openHelp(str(kHelpFile), str(kSystemHelpFile));
        break;
    case Target::HelpFromSystemMenu:
        openHelp(str(kSystemHelpFile), str(kHelpFile));
        break;
    case Target::Calculator:
        startCalculator();
        break;
    default:
        break;
    }
}

void MainWindow::showListWindow(QDialog *window)
{
    // List windows open maximised, over the whole main window (also where no window manager
    // maximises them).
    window->setGeometry(geometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    // exec is modal, so the call returns only when the list window is closed; the window itself is
    // kept for the next opening.
    window->exec();
}

void MainWindow::openHelp(const QString &fileName, const QString &otherName)
{
    // A shop's own help document beside the data or the program (both names have been used)
    // opens with the desktop's program for it; otherwise the manual that comes with the program.
    QString found;
    // The data folder is searched before the program folder, and within each folder fileName
    // before otherName; the first file found wins. Example: from 帮助, with only kSystemHelpFile in
    // the data folder and kHelpFile in the program folder, the data folder's file is used.
    for (const QString &dir : {m_ctx.dataDir(), m_ctx.programDir()}) {
        for (const QString &name : {fileName, otherName}) {
            const QString path = QDir(dir).filePath(name);
            if (found.isEmpty() && QFileInfo(path).isFile())
                found = path;
        }
    }
    // When no file is found, or the desktop cannot open it, the built-in HelpWindow is used
    // instead. It is made once and shown with show(), so it does not block, and it is brought to
    // the front each time.
    if (!found.isEmpty() && m_ctx.ui().openDocument(QUrl::fromLocalFile(found)))
        return;
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void MainWindow::startCalculator()
{
    // On Windows the name calc.exe is used as it stands, with no search. Elsewhere the first of
    // these calculators that QStandardPaths finds on the PATH is used.
    QString program;
#ifdef Q_OS_WIN
    program = QStringLiteral("calc.exe");
#else
    for (const char *name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        program = QStandardPaths::findExecutable(str(name));
        if (!program.isEmpty())
            break;
    }
#endif
    if (program.isEmpty()) {
        m_ctx.ui().message(this, QStringLiteral("没有找到计算器程序。"), QStringLiteral("信息"), MessageIcon::Warning);
        return;
    }
    // Started with no arguments; a failure is reported with the program it tried.
    if (!m_ctx.ui().startProgram(program, {}))
        m_ctx.ui().message(this, QStringLiteral("无法启动计算器：%1").arg(program), QStringLiteral("信息"),
                           MessageIcon::Warning);
}

void MainWindow::showStatisticsPopup()
{
    // The popup appears only after the statistics right is granted; none of its entries checks a
    // further right.
    if (!m_ctx.allowed(Guarded::OpenStatisticsPopup, this))
        return;
    // Placed just below the button's lower-left corner, in global coordinates.
    m_statisticsPopup->popup(m_statisticsButton->mapToGlobal(QPoint(0, m_statisticsButton->height())));
}

void MainWindow::showSystemPopup()
{
    // Opens under its button in the same way, with no check of its own; only the 商品资料 entry
    // carries a guard.
    m_systemPopup->popup(m_systemButton->mapToGlobal(QPoint(0, m_systemButton->height())));
}
