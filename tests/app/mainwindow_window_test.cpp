/*
 * Checks the program's main window through its widgets and actions, found by object name or
 * caption. The tests cover the menus and their access keys, the group bar and flow panel, the work
 * counters and their timer, the right each entry checks, the backup folders made at login and on
 * closing, help, and the start sequence with the login window. MainWindowTest shows a MainWindow
 * with the login on show turned off and B made a manager, so tests log in with loginAs and call
 * afterLogin themselves. Windows that entries open are modal, so tests register an onNextModal
 * handler before triggering; the trigger returns once the handler has closed the window. Messages
 * and questions go to the recorded ui, where queued answers settle questions. MainWindowStart has
 * no window of its own, so its tests can watch construction and start() together with the login
 * window.
 */
#include "app/companystore.h"
#include "app/helpwindow.h"
#include "app/loginwindow.h"
#include "analysis/materialstatisticswindow.h"
#include "app/mainwindow.h"
#include "materials/materialswindow.h"
#include "production/finishedgoodswindow.h"
#include "production/productionwindow.h"
#include "reports/storedformats.h"
#include "ui/datagrid.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "support/scriptedcheck.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

class MainWindowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Someone manages this database (the first-manager question has its own test).
        db().exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE 用户 = 'B'"));
        window = std::make_unique<MainWindow>(*ctx);
        // Without this, showing the window here would also bring up the login. The tests log in
        // through loginAs instead.
        window->setLoginOnShow(false);
        window->show();
    }

    // Every action of the window with this text (menu, toolbar, group bar, flow panel, pop-ups).
    QList<QAction *> actions(const QString &text)
    {
        QList<QAction *> found;
        // findChildren searches recursively, so actions owned by menus and popups count too. The
        // text must match exactly, including the leading space the group bar captions carry.
        for (QAction *a : window->findChildren<QAction *>())
            if (a->text() == text)
                found << a;
        return found;
    }
    // Looks one level deep, in the named top-level menu only, and compares captions with the
    // access key removed. For example "业务接单" finds "业务接单(&1)". Returns the first match, or
    // nullptr.
    QAction *menuEntry(const QString &menu, const QString &text)
    {
        for (QAction *top : window->menuBar()->actions())
            if (top->text() == menu && top->menu())
                for (QAction *a : top->menu()->actions())
                    if (withoutAccessKey(a->text()) == text)
                        return a;
        return nullptr;
    }
    // A menu entry's caption without its "(&1)".
    static QString withoutAccessKey(QString text)
    {
        // Static, so the pattern is built once. It removes only a one-character "(&x)" at the very
        // end of the caption and leaves one elsewhere as it is.
        static const QRegularExpression key(QStringLiteral("\\(&.\\)$"));
        return text.remove(key);
    }
    // Each counter is a plain label whose text is the count, such as "0".
    QString counter(const char *name) { return window->findChild<QLabel *>(QString::fromUtf8(name))->text(); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, ShowsMenusGroupsAndFlowPanel)
{
    // The name is the main window's own; no display name is set for the platform to append to
    // every other window's title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("岚峤广告招牌制作管理软件 D2012 专业版"));
    QStringList menus;
    for (QAction *a : window->menuBar()->actions())
        menus << a->text();
    // The titles keep their "&" markers, so the comparison also fixes each top menu's access key.
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&A.业务管理"), QStringLiteral("&B.应收应付"), QStringLiteral("&C.统计报表"),
                                  QStringLiteral("&D.基础资料"), QStringLiteral("&E.系统"), QStringLiteral("&X.退出")}));
    EXPECT_EQ(window->menuBar()->objectName(), QStringLiteral("mcd"));
    // Every entry of a menu shows its own access key.
    for (QAction *top : window->menuBar()->actions()) {
        if (!top->menu())
            continue;
        QStringList keys;
        for (QAction *a : top->menu()->actions()) {
            if (a->isSeparator())
                continue;
            // The last "&" marks the key: for "业务接单(&1)" the key is "1". Upper-casing makes "a"
            // and "A" collide, as access keys do.
            const qsizetype amp = a->text().lastIndexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << a->text().toStdString();
            const QString key = a->text().mid(amp + 1, 1).toUpper();
            EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
            keys << key;
        }
        // A menu holding only separators would get through the loop, hence the check that it has
        // keys.
        EXPECT_FALSE(keys.isEmpty());
    }
    EXPECT_EQ(menuEntry(QStringLiteral("&A.业务管理"), QStringLiteral("业务接单"))->text(), QStringLiteral("业务接单(&1)"));

    // The group bar is a QToolBox, and its page titles are checked in order.
    auto *groups = window->findChild<QToolBox *>(QStringLiteral("RzGroupBar1"));
    ASSERT_TRUE(groups);
    QStringList titles;
    for (int i = 0; i < groups->count(); ++i)
        titles << groups->itemText(i);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("业务接单"), QStringLiteral("业务制作"), QStringLiteral("应收应付"),
                                   QStringLiteral("物料采购"), QStringLiteral("统计报表"), QStringLiteral("基础资料"),
                                   QStringLiteral("系统设置")}));

    // The flow panel is checked both for each caption and for a total of 10 buttons, so an extra
    // button fails as well.
    auto *panel = window->findChild<QWidget *>(QStringLiteral("Panel2"));
    ASSERT_TRUE(panel);
    QStringList flow;
    for (QToolButton *b : panel->findChildren<QToolButton *>())
        flow << b->text();
    for (const char *b : {"客户资料", "业务接单", "收款登记", "收款核销", "物料资料", "业务制作", "制作物料登记", "物料采购",
                          "成品送货/退货", "支出登记"})
        EXPECT_TRUE(flow.contains(QString::fromUtf8(b))) << b;
    EXPECT_EQ(flow.size(), 10);

    // Every entry leads to a window now: none is left greyed.
    for (QAction *a : window->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Group bar actions are not direct children of the window and are missed by the loop above, so
    // they are checked one by one through actions().
    EXPECT_TRUE(actions(QStringLiteral(" 支出登记")).first()->isEnabled());
    EXPECT_TRUE(actions(QStringLiteral(" 收款登记")).first()->isEnabled());
    EXPECT_TRUE(actions(QStringLiteral(" 收款核销")).first()->isEnabled());
    EXPECT_TRUE(actions(QStringLiteral(" 业务接单")).first()->isEnabled());
    EXPECT_TRUE(actions(QStringLiteral(" 业务记录查询")).first()->isEnabled());
    EXPECT_TRUE(menuEntry(QStringLiteral("&D.基础资料"), QStringLiteral("用户管理"))->isEnabled());
    EXPECT_TRUE(menuEntry(QStringLiteral("&D.基础资料"), QStringLiteral("公司资料"))->isEnabled());
    EXPECT_TRUE(menuEntry(QStringLiteral("&E.系统"), QStringLiteral("系统设置"))->isEnabled());
    // Asserted first, because first() needs a non-empty list.
    ASSERT_FALSE(actions(QStringLiteral(" 支票打印")).isEmpty()) << "in the group 应收应付";
    EXPECT_TRUE(actions(QStringLiteral(" 支票打印")).first()->isEnabled());
}

TEST_F(MainWindowTest, CountersRefreshFromTheDatabase)
{
    // 60000 ms: the counters refresh by themselves once a minute.
    EXPECT_EQ(window->timer3()->interval(), 60000);
    EXPECT_TRUE(window->timer3()->isActive());
    // Refreshed by hand first, to see 0 before any order exists.
    window->RefreshWorkCounters();
    EXPECT_EQ(counter("wzz"), QStringLiteral("0"));
    OrderBuilder(db()).number("1").state("已打印").insert();
    OrderBuilder(db()).number("2").set("订单制作", "已制作").state("已收款").insert();
    // After these rows each of the three counters is expected at 1. The two orders differ in state
    // and production field, and order 2 also has a row in cp.
    db().exec(QStringLiteral("INSERT INTO cp (业务单号) VALUES ('2')"));
    // The timer's own tick refreshes them.
    window->timer3()->start(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter("wzz") == QStringLiteral("1"); }, 2000));
    EXPECT_EQ(counter("wscp"), QStringLiteral("1"));
    EXPECT_EQ(counter("wsk"), QStringLiteral("1"));
}

TEST_F(MainWindowTest, ProductionOpensFromTheGroupBarAndItsBatchDropsTheCounterAtOnce)
{
    // The minute timer is stopped, so only the batch below can change the counter within the wait.
    window->timer3()->stop();
    OrderBuilder(db()).number("1").line("灯箱", 1, 100).insert();
    window->RefreshWorkCounters();
    ASSERT_EQ(counter("wzz"), QStringLiteral("1"));
    const QList<QAction *> entries = actions(QStringLiteral(" 业务制作"));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.first()->isEnabled());
    bool opened = false;
    // Registered before the trigger, since the production window is modal and the trigger returns
    // only after it closes.
    onNextModal([&](QWidget *w) {
        auto *production = qobject_cast<ProductionWindow *>(w);
        ASSERT_TRUE(production);
        opened = true;
        EXPECT_EQ(production->objectName(), QStringLiteral("TywzzForm"));
        // Ticks order 1, sets the state box to 已制作 and presses BitBtn11. The queued true answers
        // the question the batch asks.
        production->page()->tickedRows().setTicked(QStringLiteral("1"), true);
        production->stateBox()->setCurrentText(QStringLiteral("已制作"));
        ui.answers.enqueue(true);
        production->findChild<QPushButton *>(QStringLiteral("BitBtn11"))->click();
        w->close();
    });
    entries.first()->trigger();
    EXPECT_TRUE(opened);
    // With the timer stopped, the drop can only come from the batch itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter("wzz") == QStringLiteral("0"); }, 2000))
        << "without waiting for the minute's refresh";
    EXPECT_EQ(counter("wscp"), QStringLiteral("1")) << "its finished goods wait for delivery";
}

TEST_F(MainWindowTest, FinishedGoodsOpenFromTheirEntriesAndADeliveryNoteDropsTheCounterAtOnce)
{
    window->timer3()->stop();
    CustomerBuilder(db()).name(QStringLiteral("金鼎装饰")).insert();
    // A finished-goods row for order 1 of an existing customer, which wscp counts.
    db().exec(QStringLiteral("INSERT INTO cp (业务单号, 客户名称, 成品名称) VALUES ('1', '金鼎装饰', '灯箱')"));
    window->RefreshWorkCounters();
    ASSERT_EQ(counter("wscp"), QStringLiteral("1"));

    // The production window's second entry opens it too.
    QString opened;
    onNextModal([&](QWidget *w) {
        opened = w->objectName();
        w->close();
    });
    ASSERT_FALSE(actions(QStringLiteral(" 业务制作记录查询")).isEmpty());
    actions(QStringLiteral(" 业务制作记录查询")).first()->trigger();
    EXPECT_EQ(opened, QStringLiteral("TywzzForm"));

    for (const QString &text : {QStringLiteral("成品送货/退货"), QStringLiteral(" 成品管理")}) {
        const QList<QAction *> entries = actions(text);
        ASSERT_FALSE(entries.isEmpty()) << text.toStdString();
        EXPECT_TRUE(entries.first()->isEnabled()) << text.toStdString();
    }
    int printed = 0;
    // For the test's scope, reports are counted instead of being shown.
    ScopedShowReportHandler handler([&](Report &) { ++printed; });
    onNextModal([&](QWidget *w) {
        auto *goods = qobject_cast<FinishedGoodsWindow *>(w);
        ASSERT_TRUE(goods);
        opened = goods->objectName();
        // Takes the rid of the first listed row, ticks it and presses BitBtn6, which is expected
        // to print exactly one report.
        const QVariant rid = goods->page()->list()->value(0, QStringLiteral("rid"));
        goods->page()->tickedRows().setTicked(rid, true);
        goods->findChild<QPushButton *>(QStringLiteral("BitBtn6"))->click();
        w->close();
    });
    actions(QStringLiteral(" 成品管理")).first()->trigger();
    EXPECT_EQ(opened, QStringLiteral("TcpglForm"));
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter("wscp") == QStringLiteral("0"); }, 2000))
        << "without waiting for the minute's refresh";
}

TEST_F(MainWindowTest, ADatabaseWithoutAManagerAsksAOnceToBecomeIt)
{
    // Empties every user's right, so no manager exists.
    db().exec(QStringLiteral("UPDATE usertable SET 权限 = ''"));
    loginAs(QStringLiteral("B"), QString());
    window->afterLogin();
    EXPECT_TRUE(ui.questions.isEmpty()) << "only A is asked";

    loginAs(QStringLiteral("A"), QString());
    // False answers the one question. The second afterLogin asks nothing and A's right stays
    // empty, so the answer is kept.
    ui.answers.enqueue(false);
    window->afterLogin();
    EXPECT_TRUE(ui.lastQuestion().startsWith(QStringLiteral("还没有任何用户有“管理”权限")));
    window->afterLogin();
    EXPECT_EQ(ui.questions.size(), 1) << "asked once, the answer remembered";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 权限 FROM usertable WHERE 用户 = 'A'")).toString(), QString());

    // Another database beside it is asked again; yes makes A the manager.
    QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("signshop.ini")));
    ui.answers.enqueue(true);
    window->afterLogin();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 权限 FROM usertable WHERE 用户 = 'A'")).toString(), QStringLiteral("管理"));
}

TEST_F(MainWindowTest, TheUserAndDatabaseStayInTheStatusBarWhateverPassesThrough)
{
    window->afterLogin();
    auto *where = window->findChild<QLabel *>(QStringLiteral("whereLabel"));
    ASSERT_TRUE(where);
    EXPECT_TRUE(where->text().startsWith(QStringLiteral("用户：A")));
    // A temporary status message hides the bar's normal widgets but not its permanent ones, so
    // whereLabel must still be visible to pass.
    window->statusBar()->showMessage(QStringLiteral("菜单提示"));
    EXPECT_TRUE(where->isVisibleTo(window.get()));
    EXPECT_TRUE(where->text().contains(QStringLiteral("数据库：")));
}

TEST_F(MainWindowTest, AfterLoginPreparesTheDayBackupFolder)
{
    // The fixed clock makes the folder name predictable: 12 December 2026 gives 数据备份/20261212
    // under the test folder.
    ctx->setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(8, 0)); });
    window->afterLogin();
    const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("数据备份/20261212"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(ctx->dayBackupFolder(), folder);
}

TEST_F(MainWindowTest, TheRunKeepsTheSettingsOfItsLoginAndFollowsTheCompanyData)
{
    window->afterLogin();
    // The company row changes after login. The month-day format and the delete-after-print flag
    // keep their values from login, while the Chinese name follows the database at once.
    db().exec(QStringLiteral("UPDATE 销货单位 SET 月天格式 = '每天从1开始', 是否删除 = :t, 中文名称 = '新招牌店'"),
              {{QStringLiteral("t"), true}});
    EXPECT_EQ(ctx->company().text(QStringLiteral("月天格式")), QStringLiteral("每月从1开始"));
    EXPECT_FALSE(ctx->company().deleteWorkingListAfterPrint);
    EXPECT_EQ(ctx->company().text(QStringLiteral("中文名称")), QStringLiteral("新招牌店"));
}

// One row of the rights table: the top menu caption, the entry caption without its access key, the
// right A logs in with, and the expected refusal.
struct EntryCase
{
    const char *menu;
    const char *entry;
    const char *right;
    const char *refusal; // nullptr when the window opens
};

class MainWindowRights : public MainWindowTest, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(MainWindowRights, ChecksRightAtTheEntry)
{
    const EntryCase c = GetParam();
    loginAs(QStringLiteral("A"), QString::fromUtf8(c.right));
    QAction *a = menuEntry(QString::fromUtf8(c.menu), QString::fromUtf8(c.entry));
    ASSERT_TRUE(a) << c.entry;
    bool opened = false;
    // Only a case that opens registers a modal handler, since a refused entry is expected to open
    // no window.
    if (!c.refusal)
        onNextModal([&](QWidget *w) {
            opened = true;
            w->close();
        });
    a->trigger();
    if (c.refusal) {
        ASSERT_EQ(ui.messages.size(), 1);
        // refusal is a UTF-8 literal, and comparing it with a std::string compares the contents,
        // not the pointers.
        EXPECT_EQ(ui.lastMessage().toStdString(), c.refusal);
        EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
    } else {
        EXPECT_TRUE(opened);
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

// An empty right means none at all. For example 用户管理 opens only for 管理, 银行账户 opens for 财务 but not
// 操作, and 系统设置, 员工资料 and 数据备份 open even with no right.
INSTANTIATE_TEST_SUITE_P(
    Entries, MainWindowRights,
    ::testing::Values(EntryCase{"&D.基础资料", "用户管理", "管理", nullptr},
                      EntryCase{"&D.基础资料", "用户管理", "财务", "您没有权限打开用户资料！"},
                      EntryCase{"&D.基础资料", "用户管理", "操作", "您没有权限打开用户资料！"},
                      EntryCase{"&D.基础资料", "用户管理", "", "您没有权限打开用户资料！"},
                      EntryCase{"&D.基础资料", "公司资料", "操作", nullptr},
                      EntryCase{"&E.系统", "系统设置", "", nullptr},
                      EntryCase{"&E.系统", "关于", "操作", nullptr},
                      EntryCase{"&D.基础资料", "银行账户", "操作", "您没有权限打开账户资料！"},
                      EntryCase{"&D.基础资料", "银行账户", "财务", nullptr},
                      EntryCase{"&D.基础资料", "员工资料", "", nullptr},
                      EntryCase{"&D.基础资料", "物料单位", "操作", nullptr},
                      EntryCase{"&E.系统", "数据备份", "", nullptr},
                      EntryCase{"&E.系统", "数据恢复", "操作", "您没有权限进行数据恢复！"},
                      EntryCase{"&E.系统", "数据恢复", "管理", nullptr},
                      EntryCase{"&E.系统", "操作日志", "财务", "您没有权限查看操作日志！"},
                      EntryCase{"&E.系统", "操作日志", "管理", nullptr},
                      EntryCase{"&B.应收应付", "支票打印", "操作", nullptr},
                      EntryCase{"&C.统计报表", "制作物料统计表", "操作", nullptr}));

TEST_F(MainWindowTest, RightIsReadAtTheMomentOfTheCheck)
{
    const int id = loginAs(QStringLiteral("A"), QStringLiteral("操作"));
    menuEntry(QStringLiteral("&D.基础资料"), QStringLiteral("用户管理"))->trigger();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("您没有权限打开用户资料！"));
    // The right is changed in the database without a new login. The second trigger opens, so the
    // check reads the row at that moment rather than the right kept at login.
    db().exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE rid = :id"), {{QStringLiteral("id"), id}});
    bool opened = false;
    onNextModal([&](QWidget *w) {
        opened = true;
        w->close();
    });
    menuEntry(QStringLiteral("&D.基础资料"), QStringLiteral("用户管理"))->trigger();
    EXPECT_TRUE(opened);
}

TEST_F(MainWindowTest, SystemPopupOpensUsersWithoutRight)
{
    loginAs(QStringLiteral("A"), QStringLiteral("操作"));
    QAction *users = nullptr;
    // The system popup's 用户管理 opens even for 操作, unlike the menu entry in the rights table.
    for (QAction *a : window->systemPopup()->actions())
        if (a->text() == QStringLiteral("用户管理"))
            users = a;
    ASSERT_TRUE(users);
    bool opened = false;
    onNextModal([&](QWidget *w) {
        opened = true;
        w->close();
    });
    users->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(MainWindowTest, MaterialEntriesOpenTheirWindowsAndTheManagersEntryShowsTheDiscount)
{
    db().exec(QStringLiteral("INSERT INTO sp (商品编号, 名称) VALUES ('A001', '铝板')"));
    // Tells whether the materials list shows the 折扣 field. It uses EXPECT, because ASSERT_* can
    // only be used in functions returning void and this lambda returns a bool.
    auto discountShown = [](QWidget *w) {
        auto *materials = qobject_cast<MaterialsWindow *>(w);
        EXPECT_TRUE(materials);
        return materials && materials->page()->list()->visibleFields().contains(QStringLiteral("折扣"));
    };
    QString opened;
    bool discount = true;
    // Every action with the plain caption and with the group bar's spaced caption must open
    // TSpForm without the discount.
    for (const QString &text : {QStringLiteral("物料资料"), QStringLiteral(" 物料资料")}) {
        for (QAction *a : actions(text)) {
            ASSERT_TRUE(a->isEnabled()) << text.toStdString();
            opened.clear();
            onNextModal([&](QWidget *w) {
                opened = w->objectName();
                discount = discountShown(w);
                w->close();
            });
            a->trigger();
            EXPECT_EQ(opened, QStringLiteral("TSpForm")) << text.toStdString();
            EXPECT_FALSE(discount);
        }
    }

    QAction *goods = nullptr;
    for (QAction *a : window->systemPopup()->actions())
        if (a->text() == QStringLiteral("商品资料"))
            goods = a;
    ASSERT_TRUE(goods);
    // The popup's 商品资料 is refused for 操作 and opens with the discount field for 财务.
    loginAs(QStringLiteral("A"), QStringLiteral("操作"));
    goods->trigger();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("您没有权限使用此功能！"));
    loginAs(QStringLiteral("A"), QStringLiteral("财务"));
    opened.clear();
    onNextModal([&](QWidget *w) {
        opened = w->objectName();
        discount = discountShown(w);
        w->close();
    });
    goods->trigger();
    EXPECT_EQ(opened, QStringLiteral("TSpForm"));
    EXPECT_TRUE(discount);

    for (const QString &text : {QStringLiteral("制作物料登记"), QStringLiteral(" 制作物料登记")}) {
        const QList<QAction *> entries = actions(text);
        ASSERT_FALSE(entries.isEmpty()) << text.toStdString();
        EXPECT_TRUE(entries.first()->isEnabled());
        opened.clear();
        onNextModal([&](QWidget *w) {
            opened = w->objectName();
            w->close();
        });
        entries.first()->trigger();
        EXPECT_EQ(opened, QStringLiteral("TzzclForm")) << text.toStdString();
    }
}

TEST_F(MainWindowTest, PurchasingEntriesOpenTheirWindowsForEveryone)
{
    loginAs(QStringLiteral("A"), QStringLiteral("操作"));
    struct Entry
    {
        QAction *action;
        const char *formName;
        int tab; // the purchase window's tab shown; -1 for the others
    };
    // Returns the first action with a group bar caption, or nullptr, so the ASSERT below names the
    // form that is missing.
    const auto group = [&](const char *text) {
        const QList<QAction *> found = actions(QString::fromUtf8(text));
        return found.isEmpty() ? nullptr : found.first();
    };
    // The menu's 物料采购 opens the purchase window on tab 0, and the group bar's record search opens
    // the same window on tab 1.
    const Entry entries[] = {
        {menuEntry(QStringLiteral("&A.业务管理"), QStringLiteral("物料采购")), "TJhForm", 0},
        {menuEntry(QStringLiteral("&A.业务管理"), QStringLiteral("库存报警查询")), "TkcbjForm", -1},
        {menuEntry(QStringLiteral("&C.统计报表"), QStringLiteral("物料采购对账单")), "TjhdzForm", -1},
        {group(" 物料采购记录查询"), "TJhForm", 1},
        {group(" 库存报警查询"), "TkcbjForm", -1},
        {group(" 物料采购对账单"), "TjhdzForm", -1},
    };
    for (const Entry &e : entries) {
        ASSERT_TRUE(e.action) << e.formName;
        EXPECT_TRUE(e.action->isEnabled()) << e.formName;
        QString opened;
        int tab = -1;
        onNextModal([&](QWidget *w) {
            opened = w->objectName();
            // pgc is the purchase window's tab widget. The other windows have none, and tab stays
            // -1.
            if (auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("pgc")))
                tab = tabs->currentIndex();
            w->close();
        });
        e.action->trigger();
        EXPECT_EQ(opened, QString::fromUtf8(e.formName)) << e.action->text().toStdString();
        EXPECT_EQ(tab, e.tab) << e.action->text().toStdString();
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

TEST_F(MainWindowTest, MoneyListsOpenFromMenuAndGroupBarForManagerOrFinanceOnly)
{
    const std::pair<const char *, const char *> lists[] = {{"实收一览表", "TssylbForm"},
                                                           {"支出一览表", "TzcylbForm"},
                                                           {"业绩明细表", "TyjbForm"},
                                                           {"业绩汇总表", "TyjbhzForm"},
                                                           {"收支经手人一览表", "TszylbForm"}};
    for (const auto &[caption, formName] : lists) {
        const QString text = QString::fromUtf8(caption);
        QAction *menu = menuEntry(QStringLiteral("&C.统计报表"), text);
        // The group bar copy carries a leading space, and exactly one copy is expected for each
        // list.
        const QList<QAction *> group = actions(QLatin1Char(' ') + text);
        ASSERT_TRUE(menu) << caption;
        ASSERT_EQ(group.size(), 1) << caption;
        for (QAction *entry : {menu, group.first()}) {
            EXPECT_TRUE(entry->isEnabled()) << caption;
            ui.clear();
            // Logs in again with 操作 before each entry, because the inner loop leaves A as 财务.
            loginAs(QStringLiteral("A"), QStringLiteral("操作"));
            entry->trigger();
            EXPECT_EQ(ui.lastMessage(), QStringLiteral("没有权限使用统计报表!")) << caption;
            for (const QString &right : {QStringLiteral("管理"), QStringLiteral("财务")}) {
                loginAs(QStringLiteral("A"), right);
                QString opened;
                QString title;
                bool maximised = false;
                onNextModal([&](QWidget *w) {
                    opened = w->objectName();
                    title = w->windowTitle();
                    // windowState is a set of flags, so only the maximised bit is tested.
                    maximised = w->windowState() & Qt::WindowMaximized;
                    w->close();
                });
                entry->trigger();
                EXPECT_EQ(opened, QString::fromUtf8(formName)) << caption;
                EXPECT_EQ(title, text);
                EXPECT_TRUE(maximised) << caption;
            }
        }
    }
}

TEST_F(MainWindowTest, StatisticsPopupNeedsManagerOrFinance)
{
    auto *button = window->findChild<QPushButton *>(QStringLiteral("statisticsButton"));
    ASSERT_TRUE(button);
    // Both 操作 and no right get one warning, and the popup stays hidden.
    for (const QString &right : {QStringLiteral("操作"), QString()}) {
        ui.clear();
        loginAs(QStringLiteral("A"), right);
        button->click();
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_EQ(ui.lastMessage(), QStringLiteral("您没有权限使用此功能！"));
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
        EXPECT_FALSE(window->statisticsPopup()->isVisible());
    }
    ui.clear();
    loginAs(QStringLiteral("A"), QStringLiteral("财务"));
    button->click();
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(window->statisticsPopup()->isVisible());
    window->statisticsPopup()->close();
}

TEST_F(MainWindowTest, StatisticsPopupEntriesOpenTheStatisticsWithTheirKindAndTheProfit)
{
    loginAs(QStringLiteral("A"), QStringLiteral("财务"));
    // The statement opens the material list with its kind; each delivery statistics entry the
    // statistics grouped as it says.
    const std::tuple<const char *, const char *, const char *> kinds[] = {
        {"送货对账单", "制作对账单", "Ttj_Form"},
        {"送货统计报表(车牌、月份)", "制作统计报表(车牌、月份)", "TshtjForm"},
        {"送货统计报表(月份)", "制作统计报表(月份)", "TshtjForm"}};
    auto entry = [&](const char *text) -> QAction * {
        for (QAction *a : window->statisticsPopup()->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return nullptr;
    };
    // Each tuple holds a caption, a kind and a form name. deliveryStatisticsWindow(kind) tells
    // which window opened. If one exists for the kind, its title must be the caption; otherwise
    // the kind is read back from the material statistics window.
    for (const auto &[caption, kind, form] : kinds) {
        QAction *a = entry(caption);
        ASSERT_TRUE(a) << caption;
        QString opened, title;
        onNextModal([&](QWidget *w) {
            opened = w->objectName();
            title = w->windowTitle();
            w->close();
        });
        a->trigger();
        EXPECT_EQ(opened, QString::fromUtf8(form)) << caption;
        if (window->deliveryStatisticsWindow(QString::fromUtf8(kind))) {
            EXPECT_EQ(title, QString::fromUtf8(caption));
        } else {
            EXPECT_EQ(window->materialStatisticsWindow()->reportKind(), QString::fromUtf8(kind));
        }
    }
    QAction *profit = entry("利润统计");
    ASSERT_TRUE(profit);
    EXPECT_TRUE(profit->isEnabled());
    QString opened;
    onNextModal([&](QWidget *w) {
        opened = w->objectName();
        w->close();
    });
    profit->trigger();
    EXPECT_EQ(opened, QStringLiteral("Tlrform"));
    // The group bar's entries need no right, as the menu's.
    loginAs(QStringLiteral("A"), QStringLiteral("操作"));
    // The same group bar caption sits in two groups, so both actions are triggered and each must
    // open without a right.
    const QList<QAction *> group = actions(QStringLiteral(" 制作物料统计表"));
    ASSERT_EQ(group.size(), 2) << "in 业务制作 and 统计报表";
    for (QAction *a : group) {
        opened.clear();
        onNextModal([&](QWidget *w) {
            opened = w->objectName();
            w->close();
        });
        a->trigger();
        EXPECT_EQ(opened, QStringLiteral("Ttj_Form"));
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

// Replacing all the data is the administrator's, by every route (menu, toolbar, group bar);
// taking a backup stays open to everyone.
TEST_F(MainWindowTest, RestoreNeedsManagerByEveryRouteAndBackupNoRight)
{
    // Gathers the entry under its plain and spaced captions, plus the toolbar's copy unless it was
    // already found, so each route is triggered once.
    const auto routes = [&](const QString &caption) {
        QList<QAction *> found = actions(caption) + actions(QLatin1Char(' ') + caption);
        for (QAction *a : window->findChild<QToolBar *>(QStringLiteral("toolbar"))->actions())
            if (a->text() == caption && !found.contains(a))
                found << a;
        return found;
    };
    ASSERT_GE(routes(QStringLiteral("数据恢复")).size(), 2);
    ASSERT_GE(routes(QStringLiteral("数据备份")).size(), 2);
    // Returns the name of the modal window the action shows. The string is shared with the handler
    // by value, so a handler that does not run before this returns still points at live memory.
    const auto opens = [&](QAction *a) {
        auto opened = std::make_shared<QString>();
        onNextModal([opened](QWidget *w) {
            *opened = w->objectName();
            w->close();
        });
        a->trigger();
        return *opened;
    };
    for (const char *right : {"操作", "财务"}) {
        loginAs(QStringLiteral("A"), QString::fromUtf8(right));
        for (QAction *a : routes(QStringLiteral("数据恢复"))) {
            ui.clear();
            a->trigger();
            EXPECT_EQ(ui.lastMessage(), QStringLiteral("您没有权限进行数据恢复！")) << right;
            // A refusal must leave no modal window up.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
        for (QAction *a : routes(QStringLiteral("数据备份"))) {
            ui.clear();
            EXPECT_EQ(opens(a), QStringLiteral("Tsjbk_form")) << right;
            EXPECT_TRUE(ui.messages.isEmpty());
        }
    }
    loginAs(QStringLiteral("A"), QStringLiteral("管理"));
    for (QAction *a : routes(QStringLiteral("数据恢复"))) {
        ui.clear();
        EXPECT_EQ(opens(a), QStringLiteral("Tsjhf_form"));
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

TEST_F(MainWindowTest, ClosingCopiesTheDatabaseIntoTheFolderOfTheDayTheRunStarted)
{
    // Login at 23:50 on the 12th and close at 00:10 on the 13th.
    ctx->setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(23, 50)); });
    window->afterLogin();
    OrderBuilder(db()).number(QStringLiteral("FIRST")).insert();
    // After midnight the copy still goes into the start day's folder.
    ctx->setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(0, 10)); });
    window->close();
    const QString copy = QDir(m_dir.path()).filePath(QStringLiteral("数据备份/20261212/mzbd.mdb"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(ui.messages.isEmpty());
    // bktime records the closing time, on the 13th, and bk_path records the start day's folder in
    // native separators.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bk_time FROM bktime")).toString(), QStringLiteral("2026-12-13 00:10:00"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT bk_path FROM bktime")).toString(),
              QDir::toNativeSeparators(QDir(m_dir.path()).filePath(QStringLiteral("数据备份/20261212"))));

    // A later exit the same day replaces that copy: it holds the newer order.
    OrderBuilder(db()).number(QStringLiteral("SECOND")).insert();
    window->show();
    window->close();
    // Copies the backup into a temporary folder before opening it, so the backup file itself is
    // not opened; counts the rows of shd.
    auto copyDb = [&] {
        QTemporaryDir dir;
        EXPECT_TRUE(QFile::copy(copy, dir.filePath(QStringLiteral("mzbd.mdb"))));
        auto opened = Database::open(ConnectionSpec::sqlite(dir.path()));
        return opened->scalar(QStringLiteral("SELECT count(*) FROM shd")).toInt();
    };
    EXPECT_EQ(copyDb(), 2);
    // Only the start day's folder exists, so the second close did not make a new one.
    EXPECT_EQ(QDir(QDir(m_dir.path()).filePath(QStringLiteral("数据备份"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("20261212")});
}

TEST_F(MainWindowTest, ClosingKeepsTheCopiesOfTheNewestSevenDaysAndRemovesOlderOnes)
{
    const QDir root(QDir(m_dir.path()).filePath(QStringLiteral("数据备份")));
    // Eight folders, 20261101 to 20261108, each holding an empty copy. With today's 20261212 that
    // makes nine; 01 and 02 are expected to go and seven stay.
    for (int day = 1; day <= 8; ++day) {
        const QString folder = QStringLiteral("202611%1").arg(day, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(root.mkpath(folder));
        QFile copy(root.filePath(folder + QStringLiteral("/mzbd.mdb")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    }
    ctx->setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(18, 0)); });
    window->afterLogin();
    window->close();
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(
        root.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList{"20261103", "20261104", "20261105", "20261106", "20261107", "20261108", "20261212"}));
}

TEST_F(MainWindowTest, ClosingFromTheLoginWindowMakesTheDayFolderThen)
{
    ctx->setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(7, 0)); });
    // Closing with no login at all still makes today's folder with its copy.
    window->close();
    EXPECT_TRUE(QFileInfo::exists(QDir(m_dir.path()).filePath(QStringLiteral("数据备份/20261214/mzbd.mdb"))));
}

// The login has told the user that the file is damaged: the way out copies nothing (a copy
// would fail its own check and the last good backup stays anyway) and tells nothing more.
TEST_F(MainWindowTest, ADamagedFileIsNotCopiedOnTheWayOut)
{
    ctx->setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(7, 0)); });
    // A non-empty result marks the file as damaged, and the ASSERT makes sure the close sees one.
    ScriptedCheck check(QStringLiteral("数据库文件已损坏"));
    ASSERT_FALSE(check.result().isEmpty());
    ctx->setFileCheck(&check);
    window->close();
    ctx->setFileCheck(nullptr);
    EXPECT_FALSE(QFileInfo::exists(QDir(m_dir.path()).filePath(QStringLiteral("数据备份/20261214/mzbd.mdb"))));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

TEST_F(MainWindowTest, ExitAsksFirst)
{
    QAction *quit = window->findChild<QAction *>(QStringLiteral("quitMenu"));
    ASSERT_TRUE(quit);
    ui.answers.enqueue(false);
    quit->trigger();
    // Exactly one question is asked, and false keeps the window open.
    EXPECT_EQ(ui.questionTexts(), QStringList{QStringLiteral("您是否确定退出系统?")});
    EXPECT_TRUE(window->isVisible());
    ui.answers.enqueue(true);
    quit->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, HelpOpensTheShopsDocumentOrTheManual)
{
    // Looked up anew each time it is needed, because the first help creates the window.
    auto manual = [&] { return window->findChild<HelpWindow *>(); };
    menuEntry(QStringLiteral("&E.系统"), QStringLiteral("帮助"))->trigger();
    ASSERT_TRUE(manual());
    EXPECT_TRUE(manual()->isVisible());
    EXPECT_TRUE(ui.messages.isEmpty()) << "no message naming a folder of the build";
    const QString text = manual()->browser()->toPlainText();
    for (const char *step : {"公司资料", "用户管理", "业务接单", "客户业务记录", "导出"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(step))) << step;
    manual()->close();

    // Once the shop's document exists in the test folder, help hands it to the recorded ui to
    // open, and the manual stays hidden.
    const QString doc = QDir(m_dir.path()).filePath(QStringLiteral("岚峤广告制作管理软件帮助.doc"));
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("doc");
    f.close();
    ui.clear();
    menuEntry(QStringLiteral("&E.系统"), QStringLiteral("帮助"))->trigger();
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    EXPECT_EQ(ui.openedDocuments.first().toLocalFile(), doc);
    EXPECT_FALSE(manual()->isVisible());

    ui.clear();
    // documentsOpen false makes the recorded opening fail, and help falls back to the manual.
    ui.documentsOpen = false;
    menuEntry(QStringLiteral("&E.系统"), QStringLiteral("帮助"))->trigger();
    EXPECT_TRUE(manual()->isVisible()) << "a document nothing can open: the manual instead";
}

// The user waits for the login window: the group bar and the flow panel are made behind it once
// it is drawn, and whatever needs them first (the counters after the login) makes them then.
class MainWindowStart : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        db().exec(QStringLiteral("UPDATE usertable SET 权限 = '管理' WHERE 用户 = 'B'"));
    }
};

TEST_F(MainWindowStart, ThePanelsAreMadeBehindTheDrawnLoginWindow)
{
    MainWindow window(*ctx);
    // Right after construction the group bar does not exist yet, though the login window already
    // does.
    EXPECT_FALSE(window.findChild<QToolBox *>(QStringLiteral("RzGroupBar1")));
    auto *login = window.findChild<LoginWindow *>();
    ASSERT_TRUE(login);
    login->show(); // as exec() shows it, without its loop
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    // The group bar appears within 5 s of the login being exposed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<QToolBox *>(QStringLiteral("RzGroupBar1")); }, 5000));
    login->hide();

    // This window never draws its login, so afterLogin must make the panels itself, and the
    // counter label exists and reads 0.
    MainWindow other(*ctx);
    other.afterLogin();
    auto *counter = other.findChild<QLabel *>(QStringLiteral("wzz"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text(), QStringLiteral("0"));
}

// The program's start: the login window is drawn first, the main window comes behind it once it
// is; quitting from the login closes the main window (making the day's copy); logging in leaves
// the main window shown with the work after the login done.
TEST_F(MainWindowStart, TheLoginIsDrawnFirstAndTheWindowComesBehindIt)
{
    const QString day = QDir(m_dir.path()).filePath(QStringLiteral("数据备份/20261214/mzbd.mdb"));
    ctx->setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(7, 0)); });
    {
        MainWindow window(*ctx);
        // Records whether the main window was visible when the login signalled drawn. If drawn
        // never fires the optional stays empty and the comparison fails.
        std::optional<bool> windowShownAtDrawing;
        QObject::connect(window.findChild<LoginWindow *>(), &LoginWindow::drawn, &window,
                         [&] { windowShownAtDrawing = window.isVisible(); });
        // Runs inside start()'s login loop. It waits for the main window to show behind the login,
        // then quits.
        onNextModal([&](QWidget *w) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
            w->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        });
        // start() returns false after a quit from the login.
        EXPECT_FALSE(window.start());
        EXPECT_EQ(windowShownAtDrawing, std::optional<bool>(false)) << "the login is drawn before the main window";
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(QFileInfo::exists(day)) << "quitting from the login makes the day's copy";
    }
    // A second window logs in as A with an empty password. start() returns true, and the work
    // after login has already run.
    MainWindow window(*ctx);
    bool behind = false;
    onNextModal([&](QWidget *w) {
        behind = QTest::qWaitFor([&] { return window.isVisible(); }, 5000) &&
                 window.findChild<QToolBox *>(QStringLiteral("RzGroupBar1"));
        w->findChild<QLineEdit *>(QStringLiteral("UID"))->setText(QStringLiteral("A"));
        w->findChild<QPushButton *>(QStringLiteral("dlbtn"))->click();
    });
    EXPECT_TRUE(window.start());
    EXPECT_TRUE(behind) << "the main window is shown behind the drawn login";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("wzz"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("whereLabel"))->text().startsWith(QStringLiteral("用户：A")));
}

TEST_F(MainWindowTest, FirstStepsHintUntilTheCompanyHasAName)
{
    auto *hint = window->findChild<QLabel *>(QStringLiteral("firstStepsHint"));
    ASSERT_TRUE(hint);
    CompanyStore store(db());
    CompanyRecord company = store.load();
    // The test data may already name the company. The hint's first visibility must be the opposite
    // of named.
    const bool named = !company.text(QStringLiteral("中文名称")).trimmed().isEmpty();
    window->afterLogin();
    EXPECT_EQ(hint->isVisibleTo(window.get()), !named);
    if (named) {
        // Clears the name, so the second afterLogin must show the hint.
        company.fields[QStringLiteral("中文名称")] = QString();
        store.save(company);
    }
    window->afterLogin();
    EXPECT_TRUE(hint->isVisibleTo(window.get()));
    EXPECT_TRUE(hint->text().contains(QStringLiteral("公司资料")));
    company = store.load();
    // Naming the company hides the hint on the next afterLogin.
    company.fields[QStringLiteral("中文名称")] = QStringLiteral("金鼎广告");
    store.save(company);
    window->afterLogin();
    EXPECT_FALSE(hint->isVisibleTo(window.get()));
}

} // namespace
