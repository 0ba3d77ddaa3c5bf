// Every list page of the program, made from its declaration, checked for what every list
// owes its users: named controls with labels, the list's columns, a filter that narrows the
// rows, its commands. A new list window adds its row to kPages; its own tests cover only what
// is its own.
#include "analysis/materialstatisticswindow.h"
#include "analysis/profitwindow.h"
#include "db/database.h"
#include "customers/customerregisterwindow.h"
#include "money/expensewindows.h"
#include "money/moneylistwindow.h"
#include "money/receiptswindow.h"
#include "money/statementwindow.h"
#include "materials/materialswindow.h"
#include "materials/materialusagewindow.h"
#include "orders/orderrecordspage.h"
#include "app/chequewindow.h"
#include "production/finishedgoodswindow.h"
#include "production/productionwindow.h"
#include "purchasing/purchaselistwindows.h"
#include "purchasing/purchasewindow.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Every table, column and object name here contains non-ASCII text, so all of them pass through
// this UTF-8 conversion.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// One row of the parameterised test. The seed must leave rows that `typed` narrows to some but not
// all of them.
struct PageCase
{
    // This is compared with the page's objectName and also used as the gtest parameter name, so it
    // must be unique and a valid identifier.
    const char *name;
    // The window that holds the page (the page itself where it stands alone), and the page.
    std::function<std::pair<QWidget *, ListPage *>(AppContext &)> make;
    std::function<void(Database &)> seed; // rows that the filter below narrows
    // nullptr skips the narrowing step, and then `typed` is unused.
    const char *filter;                   // a filter control's object name
    // The text typed into that control, which must match at least one seeded row and not all of
    // them.
    const char *typed;
    std::vector<const char *> titles;   // some of the list's column titles
    std::vector<const char *> commands; // object names of buttons and menu entries
};

void seedPurchases(Database &db)
{
    // Two purchases with one detail line each and different suppliers, so a supplier filter keeps
    // one purchase.
    for (const auto &[no, supplier] : {std::pair{"JH2026120001", "华南建材"}, std::pair{"JH2026120002", "东方灯饰"}}) {
        db.exec(u("INSERT INTO purM (单据编号, 供应商, 日期) VALUES (:n, :s, '2026-12-01')"), {{u("n"), u(no)}, {u("s"), u(supplier)}});
        db.exec(u("INSERT INTO purD (单据编号, 名称, 数量, 金额) VALUES (:n, '铝板', 1, 35.5)"), {{u("n"), u(no)}});
    }
}

void seedOrders(Database &db)
{
    // Three unprinted orders for three different customers; the typed text used with this seed
    // matches one customer.
    for (const auto &[no, customer] : {std::pair{"S1", "金鼎装饰"}, std::pair{"S2", "城南烟酒店"}, std::pair{"S3", "华联超市"}})
        db.exec(u("INSERT INTO shd (送货单号, 客户名称, 状态) VALUES (:n, :c, '未打印')"), {{u("n"), u(no)}, {u("c"), u(customer)}});
}

// A money list's page, in its window.
std::pair<QWidget *, ListPage *> moneyList(AppContext &ctx, MoneyLists::Member member)
{
    // One window class serves several money lists; `member` picks which one, and the window
    // supplies its page.
    auto *window = new MoneyListWindow(ctx, member);
    return {window, window->page()};
}

// The pages without a filter seed nothing and are only checked for names, titles and commands.
const PageCase kPages[] = {
    {"OrderRecordsPage",
     [](AppContext &ctx) {
         auto *page = new OrderRecordsPage(ctx);
         return std::pair<QWidget *, ListPage *>{page, page};
     },
     seedOrders, "filter_客户名称", "金鼎", {"接单日期", "业务单号", "客户名称", "状态", "总金额"},
     {"editButton", "copyButton", "stateButton", "printButton", "deleteOrder"}},
    {"ProductionPage",
     [](AppContext &ctx) {
         auto *window = new ProductionWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     seedOrders, "znedit", "金鼎", {"选择", "订单制作", "订单日期", "业务单号", "客户名称"}, {"xzyw", "BitBtn11"}},
    {"FinishedGoodsPage",
     [](AppContext &ctx) {
         auto *window = new FinishedGoodsWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &db) {
         for (const char *customer : {"金鼎装饰", "城南烟酒店", "华联超市"})
             db.exec(u("INSERT INTO cp (业务单号, 客户名称, 成品名称) VALUES ('S1', :c, '灯箱')"), {{u("c"), u(customer)}});
     },
     "cploc", "金鼎", {"选择", "客户名称", "成品名称", "送货", "送货日期"},
     {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5", "BitBtn6", "BitBtn7"}},
    {"ReceiptSearchPage",
     [](AppContext &ctx) {
         auto *window = new ReceiptsWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->searchPage()};
     },
     [](Database &db) {
         for (const char *customer : {"金鼎装饰", "城南烟酒店", "华联超市"})
             db.exec(u("INSERT INTO ywsk (客户名称, 金额, 收款人) VALUES (:c, 10, '王芳')"), {{u("c"), u(customer)}});
     },
     "lkhmc", "金鼎", {"收款日期", "客户名称", "收款帐户", "金额", "已核销"}, {"BitBtn9"}},
    {"StatementPage",
     [](AppContext &ctx) {
         auto *window = new StatementWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &db) {
         // Statement lines exist for only two orders, and the typed text is a full customer name,
         // so the filter keeps fewer rows than the unfiltered statement shows.
         seedOrders(db);
         for (const auto &[no, customer] : {std::pair{"S1", "金鼎装饰"}, std::pair{"S2", "城南烟酒店"}})
             db.exec(u("INSERT INTO shdsp (送货单号, 客户名称, 名称, 金额) VALUES (:n, :c, '灯箱', 10)"),
                     {{u("n"), u(no)}, {u("c"), u(customer)}});
         // The statement lists what the orders still owe.
         db.exec(u("UPDATE shd SET 总金额 = 10"));
     },
     "khedit", "金鼎装饰", {"日期", "客户名称", "项目", "数量", "金额"}, {"BitBtn1", "BitBtn2", "BitBtn3"}},
    {"ExpenseQueryPage",
     [](AppContext &ctx) {
         auto *window = new ExpenseQueryWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &db) {
         for (const char *supplier : {"城东材料行", "华南灯饰", "金鼎五金"})
             db.exec(u("INSERT INTO zcdjM (供应商, 支出项目, 金额) VALUES (:s, '喷绘布', 10)"), {{u("s"), u(supplier)}});
     },
     "dedit", "华南", {"日期", "支出项目", "金额", "已付金额", "经手人", "审核"}, {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"}},
    {"CustomerBrowsePage",
     [](AppContext &ctx) {
         auto *window = new CustomerRegisterWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &db) {
         for (const char *customer : {"金鼎装饰", "城南烟酒店", "华联超市"})
             db.exec(u("INSERT INTO cust (客户名称, 客户简称) VALUES (:c, :c)"), {{u("c"), u(customer)}});
     },
     "znedit", "金鼎", {"客户编号", "客户名称", "客户地址", "交易金额", "欠款金额"}, {"qkkh"}},
    {"MaterialsPage",
     [](AppContext &ctx) {
         auto *window = new MaterialsWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &db) {
         for (const char *name : {"灯箱布", "铝板", "亚克力板"})
             db.exec(u("INSERT INTO sp (商品编号, 名称) VALUES (:n, :n)"), {{u("n"), u(name)}});
     },
     "locedit", "铝", {"物料编号/条码", "名称", "规格型号", "库存", "拼音码", "五笔码"},
     {"addButton", "editButton", "saveButton", "deleteButton", "exportButton", "pictureButton", "removePictureButton"}},
    {"MaterialUsagePage",
     [](AppContext &ctx) {
         auto *window = new MaterialUsageWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &db) {
         for (const char *order : {"S1", "S2", "S3"})
             db.exec(u("INSERT INTO zzcl (业务单号, 商品编号, 名称, 数量) VALUES (:o, 'A001', '铝板', 1)"), {{u("o"), u(order)}});
     },
     "sywdh", "S2", {"日期", "业务单号", "物料编号", "单价", "金额", "制作人5"},
     {"addButton", "editButton", "saveButton", "deleteButton", "exportButton"}},
    {"ChequePage",
     [](AppContext &ctx) {
         auto *window = new ChequeWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &) {}, nullptr, nullptr, {"银行名称", "日期年大", "金额大写", "金额小写", "币别"},
     {"printButton", "addButton", "editButton", "saveButton", "deleteButton", "printAcross", "printDownNoStub",
      "designAcross", "designDownNoStub"}},
    {"TssylbFormPage", [](AppContext &ctx) { return moneyList(ctx, MoneyLists::Member::Receipts); },
     [](Database &db) {
         for (const char *customer : {"金鼎装饰", "城南烟酒店", "华联超市"})
             db.exec(u("INSERT INTO ywsk (客户名称, 金额, 收入帐户) VALUES (:c, 10, '现金')"), {{u("c"), u(customer)}});
     },
     "skh", "金鼎装饰", {"收款日期", "客户名称", "收入帐户", "金额", "已核销"}, {"BitBtn1", "BitBtn2", "BitBtn3"}},
    {"TzcylbFormPage", [](AppContext &ctx) { return moneyList(ctx, MoneyLists::Member::Expenses); },
     [](Database &db) {
         for (const char *supplier : {"光明五金", "华亚灯饰", "城南建材"})
             db.exec(u("INSERT INTO zcdjM (供应商, 支出项目, 金额) VALUES (:s, '油漆', 10)"), {{u("s"), u(supplier)}});
     },
     "skh", "光明五金", {"登记日期", "支出项目", "金额", "已付金额", "供应商", "经手人"}, {"BitBtn1", "BitBtn2", "BitBtn3"}},
    {"TyjbFormPage", [](AppContext &ctx) { return moneyList(ctx, MoneyLists::Member::PerformanceDetail); }, seedOrders,
     "skh", "金鼎装饰", {"登记日期", "客户名称", "业务单号", "金额", "已收款", "应收款"}, {"BitBtn1", "BitBtn2", "BitBtn3"}},
    {"browsePage",
     [](AppContext &ctx) {
         auto *window = new PurchaseWindow(ctx, nullptr);
         // The browse tab is selected before the page is returned, so the page under test is the
         // one shown.
         window->showTab(PurchaseWindow::BrowseTab);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     seedPurchases, "jhloc", "华南", {"日期", "单据编号", "供应商", "仓库名称", "工号", "状态"}, {"exportButton"}},
    {"kcbjPage",
     [](AppContext &ctx) {
         auto *window = new StockAlarmWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &) {}, nullptr, nullptr, {"商品编号", "名称", "库存", "库存下限", "折扣(%)"},
     {"belowButton", "aboveButton", "exportButton"}},
    {"jhdzPage",
     [](AppContext &ctx) {
         auto *window = new PurchaseStatementWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     seedPurchases, "gyedit", "华南建材", {"日期", "单据编号", "供应商", "操作员", "名称", "数量", "金额"},
     {"BitBtn1", "BitBtn2", "BitBtn3"}},
    {"MaterialStatisticsPage",
     [](AppContext &ctx) {
         auto *window = new MaterialStatisticsWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     [](Database &db) {
         // One material name is inserted twice. The check only needs the filtered count to fall
         // below the unfiltered count and stay above zero, whatever grouping the page applies.
         for (const char *name : {"灯箱布", "铝板", "灯箱布"})
             db.exec(u("INSERT INTO zzcl (业务单号, 商品编号, 名称, 数量) VALUES ('S1', 'A001', :n, 1)"), {{u("n"), u(name)}});
     },
     "hpedit", "铝板", {"日期", "业务单号", "物料编号", "物料名称", "数量", "金额", "制作人5"}, {"BitBtn1", "BitBtn2"}},
    {"ProfitPage",
     [](AppContext &ctx) {
         auto *window = new ProfitWindow(ctx);
         return std::pair<QWidget *, ListPage *>{window, window->page()};
     },
     seedOrders, "khedit", "金鼎", {"日期", "送货单号", "客户名称", "送货车牌", "折扣%", "进价", "利润"},
     {"BitBtn1", "BitBtn2", "saveChart"}},
};

class ListPagesTest : public GuiTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(ListPagesTest, DeclarationMakesAWorkingPage)
{
    const PageCase &c = GetParam();
    // The rows are seeded before the page is made, so they are present when the page first reads
    // its data.
    c.seed(db());
    const auto [owner, page] = c.make(*ctx);
    // The unique_ptr deletes the owner at the end of the test, along with any page it holds as a
    // child.
    std::unique_ptr<QWidget> window(owner);
    window->resize(1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(page->objectName(), u(c.name));
    EXPECT_FALSE(page->list()->objectName().isEmpty());

    // Every filter control is named and reachable by its label.
    for (const QString &name : page->filters()->controlNames()) {
        // Every filter control must carry its declared name as its object name and have an
        // accessible name, so it can be found and read out.
        QWidget *control = page->filters()->control(name);
        EXPECT_EQ(control->objectName(), name);
        EXPECT_FALSE(control->accessibleName().isEmpty()) << name.toStdString();
    }
    for (QLabel *label : page->filters()->findChildren<QLabel *>()) {
        // A label ending in an ASCII or full-width colon introduces a control, so it must have a
        // buddy for its mnemonic to reach that control.
        if (label->text().contains(QLatin1Char(':')) || label->text().endsWith(u("："))) {
            EXPECT_TRUE(label->buddy()) << label->text().toStdString();
        }
    }

    // The lambda runs at once and turns the visible fields into their column titles, because the
    // titles are what the cases list.
    const QStringList shown = [&] {
        QStringList titles;
        for (const QString &field : page->list()->visibleFields())
            titles << page->list()->title(field);
        return titles;
    }();
    for (const char *title : c.titles)
        EXPECT_TRUE(shown.contains(u(title))) << title;

    for (const char *name : c.commands) {
        // A command counts as present if it is either a push button on the page or an action in
        // the page's menu with that object name.
        const bool button = page->findChild<QPushButton *>(u(name)) != nullptr;
        const bool entry = page->menu() && page->menu()->findChild<QAction *>(u(name)) != nullptr;
        EXPECT_TRUE(button || entry) << name;
    }

    // The filter narrows the list (its statement built from the declaration).
    page->runSearch(0);
    // Pages without a filter stop here, after only the first search has run.
    if (!c.filter)
        return;
    // The unfiltered count is taken after runSearch(0), so the narrowed count below is compared
    // with a list that has actually been read.
    const int all = page->list()->rowCount();
    auto *box = page->filters()->control<QLineEdit>(u(c.filter));
    ASSERT_TRUE(box) << c.filter;
    box->setText(u(c.typed));
    // The search triggered by typing runs asynchronously, so the test polls until the list
    // shrinks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->list()->rowCount() < all; })) << "all: " << all;
    EXPECT_GT(page->list()->rowCount(), 0);
    // No message may have appeared during any of the searches, since a failing statement would
    // report itself there.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

// Each instance is named after PageCase::name, so a failure points straight at the page it
// concerns.
INSTANTIATE_TEST_SUITE_P(Pages, ListPagesTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase> &info) { return std::string(info.param.name); });

} // namespace
