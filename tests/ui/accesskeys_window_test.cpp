// Alt+letter over every window: no two controls that show at the same time answer the same
// letter (the second would never be reached). Controls on another page of a tab widget do not
// show together; every page of every tab widget is walked. A new window adds its row to kWindows.
#include "analysis/materialstatisticswindow.h"
#include "analysis/profitwindow.h"
#include "app/backupwindow.h"
#include "app/chequewindow.h"
#include "app/companywindow.h"
#include "app/helpwindow.h"
#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/restorewindow.h"
#include "app/settingswindow.h"
#include "app/userswindow.h"
#include "customers/customerregisterwindow.h"
#include "materials/barcodelabelswindow.h"
#include "materials/materialswindow.h"
#include "materials/materialusagewindow.h"
#include "money/bankaccountswindow.h"
#include "money/expensewindows.h"
#include "money/moneylistwindow.h"
#include "money/receiptswindow.h"
#include "money/statementwindow.h"
#include "money/writeoffwindow.h"
#include "orders/formatchooserdialog.h"
#include "orders/ordereditwindow.h"
#include "orders/orderentrywindow.h"
#include "production/finishedgoodswindow.h"
#include "production/productionwindow.h"
#include "production/staffwindow.h"
#include "production/unitswindow.h"
#include "purchasing/purchaselistwindows.h"
#include "purchasing/purchasewindow.h"
#include "reports/report.h"
#include "reports/reportdesigner.h"
#include "reports/reportpreview.h"
#include "support/builders.h"
#include "support/guitest.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <map>

namespace {

// One window to check: its name for the trace and a factory that builds it, seeding the database
// first where the window needs data.
struct WindowCase
{
    const char *name;
    std::function<QWidget *(AppContext &, Database &)> make;
};

// Factory for windows built from the context alone; the database argument is unused.
template <typename W> std::function<QWidget *(AppContext &, Database &)> plain()
{
    return [](AppContext &ctx, Database &) -> QWidget * { return new W(ctx); };
}

QWidget *moneyList(AppContext &ctx, MoneyLists::Member member)
{
    return new MoneyListWindow(ctx, member);
}

// The report windows work on a report of their own; it lives as long as the test.
Report &sampleReport()
{
    // Static so the report outlives every window built on it; each call reloads the same XML, so
    // both report windows start from the same content.
    static Report report;
    report.loadFromBytes(R"(<report name="t"><page width="210" height="297"/>
        <band kind="reportTitle" height="20"><text name="a" x="0" y="0" width="50" height="8">x</text></band></report>)");
    return report;
}

// Each entry is built, shown and walked by the test below, in this order, all in one database.
const std::vector<WindowCase> kWindows = {
    {"MainWindow", plain<MainWindow>()},
    {"LoginWindow", plain<LoginWindow>()},
    {"UsersWindow", plain<UsersWindow>()},
    {"CompanyWindow", plain<CompanyWindow>()},
    {"SettingsWindow", plain<SettingsWindow>()},
    {"BankAccountsWindow", plain<BankAccountsWindow>()},
    {"StaffWindow", plain<StaffWindow>()},
    {"UnitsWindow", plain<UnitsWindow>()},
    {"OrderEntryWindow", plain<OrderEntryWindow>()},
    {"OrderEditWindow",
     [](AppContext &ctx, Database &db) -> QWidget * {
         // The edit window opens an existing order by its number, so order A1 is inserted before
         // the window is built.
         OrderBuilder(db).number("A1").state("未打印").insert();
         return new OrderEditWindow(ctx, QStringLiteral("A1"));
     }},
    {"FormatChooserDialog", plain<FormatChooserDialog>()},
    {"ProductionWindow", plain<ProductionWindow>()},
    {"FinishedGoodsWindow", plain<FinishedGoodsWindow>()},
    {"ReceiptsWindow", plain<ReceiptsWindow>()},
    {"WriteOffWindow", plain<WriteOffWindow>()},
    {"StatementWindow", plain<StatementWindow>()},
    {"ExpenseEntryWindow", plain<ExpenseEntryWindow>()},
    {"ExpenseQueryWindow", plain<ExpenseQueryWindow>()},
    {"CustomerRegisterWindow", plain<CustomerRegisterWindow>()},
    {"MaterialsWindow", plain<MaterialsWindow>()},
    {"MaterialUsageWindow", plain<MaterialUsageWindow>()},
    {"BarcodeLabelsWindow", plain<BarcodeLabelsWindow>()},
    {"BackupWindow", plain<BackupWindow>()},
    {"RestoreWindow", plain<RestoreWindow>()},
    {"ChequeWindow", plain<ChequeWindow>()},
    {"ReceiptList", [](AppContext &ctx, Database &) { return moneyList(ctx, MoneyLists::Member::Receipts); }},
    {"ExpenseList", [](AppContext &ctx, Database &) { return moneyList(ctx, MoneyLists::Member::Expenses); }},
    {"PerformanceDetail",
     [](AppContext &ctx, Database &) { return moneyList(ctx, MoneyLists::Member::PerformanceDetail); }},
    {"PerformanceSummary",
     [](AppContext &ctx, Database &) { return moneyList(ctx, MoneyLists::Member::PerformanceSummary); }},
    {"HandlerList", [](AppContext &ctx, Database &) { return moneyList(ctx, MoneyLists::Member::Handlers); }},
    {"PurchaseWindow", [](AppContext &ctx, Database &) -> QWidget * { return new PurchaseWindow(ctx, nullptr); }},
    {"StockAlarmWindow", plain<StockAlarmWindow>()},
    {"PurchaseStatementWindow", plain<PurchaseStatementWindow>()},
    {"MaterialStatisticsWindow", plain<MaterialStatisticsWindow>()},
    {"ProfitWindow", plain<ProfitWindow>()},
    {"HelpWindow", [](AppContext &, Database &) -> QWidget * { return new HelpWindow; }},
    {"ReportPreview",
     [](AppContext &ctx, Database &) -> QWidget * { return new ReportPreview(sampleReport(), ctx.ui()); }},
    {"ReportDesigner",
     [](AppContext &ctx, Database &) -> QWidget * { return new ReportDesigner(sampleReport(), ctx.ui()); }},
};

// The letter after a single "&" of a caption, lower case; none for "&&" or no "&".
QChar accessKey(const QString &text)
{
    // Stops one character before the end, since a trailing "&" has no letter after it. E.g.
    // "R&&D": the "&&" pair is skipped as a literal ampersand and no key is found; "选择格式打印&F"
    // gives f.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Lower case, so "&F" and "&f" count as the same key.
        return text.at(i + 1).toLower();
    }
    return {};
}

// Every Alt letter the window answers now, with who answers it.
std::multimap<QChar, QString> keysShown(QWidget *window)
{
    // A multimap keeps every control that claims a letter, so duplicates survive for clashes() to
    // count.
    std::multimap<QChar, QString> keys;
    auto add = [&](const QString &text, const QString &who) {
        const QChar key = accessKey(text);
        if (!key.isNull())
            keys.emplace(key, who + QStringLiteral(" “") + text + QStringLiteral("”"));
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Skips controls hidden relative to the window, including those on tab pages not shown,
        // and widgets that belong to a separate top-level window such as a dialog parented to this
        // one.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b->text(), QStringLiteral("button"));
        else if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            add(l->text(), QStringLiteral("label"));
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(g->title(), QStringLiteral("group"));
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i), QStringLiteral("tab"));
        else if (auto *m = qobject_cast<QMenuBar *>(w))
            for (QAction *a : m->actions())
                add(a->text(), QStringLiteral("menu"));
    }
    return keys;
}

QStringList clashes(QWidget *window)
{
    QStringList found;
    const auto keys = keysShown(window);
    // Jumps from one letter's range to the next, so each clashing letter gives one line, e.g.
    // Alt+F: button “&F新建客户”, button “选择格式打印&F”.
    for (auto it = keys.begin(); it != keys.end();) {
        const auto range = keys.equal_range(it->first);
        if (std::distance(range.first, range.second) > 1) {
            QStringList who;
            for (auto k = range.first; k != range.second; ++k)
                who << k->second;
            found << QStringLiteral("Alt+%1: %2").arg(it->first.toUpper(), who.join(QStringLiteral(", ")));
        }
        it = range.second;
    }
    return found;
}

// Walks every page of every tab widget (one tab widget at a time, the others on their first
// page) and collects what clashes on any of them.
QStringList clashesOnEveryPage(QWidget *window)
{
    QStringList found = clashes(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        // The start page is restored after the walk, so the next tab widget is walked with this
        // one back on its own page.
        const int start = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            for (const QString &c : clashes(window))
                if (!found.contains(c))
                    found << QStringLiteral("[%1] ").arg(tabs->tabText(i)) + c;
        }
        tabs->setCurrentIndex(start);
    }
    return found;
}

class AccessKeys : public GuiTest
{
};

TEST_F(AccessKeys, NoTwoControlsOfAWindowShareAnAltLetter)
{
    for (const WindowCase &c : kWindows) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.make(*ctx, db()));
        // Keeps the main window from asking for a login when shown, which would open a modal
        // dialog and stop the walk.
        if (auto *main = qobject_cast<MainWindow *>(window.get()))
            main->setLoginOnShow(false);
        // A fixed size makes layouts that depend on width show the same controls on every machine.
        window->resize(1366, 768);
        window->show();
        const QStringList found = clashesOnEveryPage(window.get());
        EXPECT_TRUE(found.isEmpty()) << c.name << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
        // Closed before the unique_ptr deletes it, at the end of each pass.
        window->close();
    }
}

// Checks the checker itself: the two buttons with F make exactly one clash, "R&&D" claims no
// letter, and hiding one of the pair leaves none.
TEST_F(AccessKeys, TheWalkFindsAClash)
{
    QWidget window;
    auto *a = new QPushButton(QStringLiteral("&F新建客户"), &window);
    auto *b = new QPushButton(QStringLiteral("选择格式打印&F"), &window);
    auto *c = new QPushButton(QStringLiteral("R&&D"), &window);
    b->move(0, 40);
    c->move(0, 80);
    window.show();
    EXPECT_EQ(clashes(&window).size(), 1);
    // With b hidden, F is claimed only by a, so the count drops to zero.
    b->hide();
    EXPECT_TRUE(clashes(&window).isEmpty()) << "a hidden control answers no key";
    // a exists only to claim F; the window owns and deletes it.
    Q_UNUSED(a);
}

} // namespace
