// The money lists and summaries as the user meets them: one table over the five windows, then
// what is each one's own (the expense list's boxes and edits, the summary's chart).
#include "db/database.h"
#include "money/cents.h"
#include "money/moneylistwindow.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/pickbox.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Member = MoneyLists::Member;

// Orders, receipts and expenses on 2026-11-03 and 2026-11-10 (and one expense on 11-12).
void seed(Database &db)
{
    // Builds one signed-back order for salesman 张三 on day `day` of November 2026; `received` goes
    // into 已收金额 as given, so an empty QVariant leaves that column null rather than zero.
    auto order = [&](const char *no, const char *customer, int day, double total, const QVariant &received) {
        OrderBuilder(db).number(u(no)).customer(u(customer)).total(total).set(u("已收金额"), received)
            .salesman(u("张三")).state(u("已签回")).date(QDate(2026, 11, day)).insert();
    };
    // S1 is fully received on the 3rd; S2 (nothing received) and H1 (30 of 80) both fall on the
    // 10th, so that day's sales are 300 + 80 = 380.
    order("S1", "金鼎装饰", 3, 200, 200);
    order("S2", "金鼎装饰", 10, 300, QVariant());
    order("H1", "华联超市", 10, 80, 30);
    auto receipt = [&](const char *customer, int day, double amount, const char *account) {
        ReceiptBuilder(db).customer(u(customer)).date(QDateTime(QDate(2026, 11, day), QTime(15, 0))).amount(amount)
            .set(u("收入帐户"), u(account)).set(u("收款人"), u("王五")).insert();
    };
    // One receipt on the 3rd and one on the 10th, so the receipt list shows a single row for the
    // 10th.
    receipt("金鼎装饰", 3, 200, "工行");
    receipt("华联超市", 10, 30, "现金");
    auto expense = [&](int day, const char *supplier, const char *item, double amount) {
        insertRow(db, u("zcdjM"),
                  {{u("日期"), QDateTime(QDate(2026, 11, day), QTime(11, 0))}, {u("供应商"), u(supplier)},
                   {u("支出项目"), u(item)}, {u("金额"), amount}, {u("已付金额"), amount}, {u("支出人"), u("赵六")}});
    };
    // One expense of 120 on the 10th and two (40 and 5) on the 12th; per day that makes 120 and
    // 45.
    expense(10, "光明五金", "油漆", 120);
    expense(12, "华亚灯饰", "灯管", 40);
    expense(12, "光明五金", "刷子", 5);
}

// One row of the parameterised table: what each money window must show and do when opened over the
// seeded data.
struct WindowCase
{
    const char *name;
    Member member;
    // Expected objectName of the window.
    const char *formName;
    const char *caption;
    // Column titles that must appear among the list's visible fields; other columns may be shown
    // as well.
    std::vector<const char *> titles;
    const char *printCaption;
    // Name of the report dataset the print is expected to fill from the list.
    const char *dataset;
    int rowsOn10th; // rows listed for the range 2026-11-10 .. 2026-11-10
};

// rowsOn10th follows from seed(): Detail lists the two orders S2 and H1, Expenses the 120 expense,
// Summary the single day row, Receipts the one receipt of that day.
const WindowCase kWindows[] = {
    {"Receipts", Member::Receipts, "TssylbForm", "实收一览表", {"收款日期", "客户名称", "收入帐户", "金额", "已核销", "收款人"},
     "打印实收一览表&P", "ssylbbdst", 1},
    {"Expenses", Member::Expenses, "TzcylbForm", "支出一览表",
     {"登记日期", "支出项目", "数量", "单价", "金额", "已付金额", "供应商", "经手人", "支出帐户"}, "打印支出一览表&P",
     "zcylbbdst", 1},
    {"Detail", Member::PerformanceDetail, "TyjbForm", "业绩明细表",
     {"登记日期", "客户名称", "业务单号", "金额", "已收款", "应收款", "业务员"}, "打印业绩明细表&P", "yjmxbbdst", 2},
    {"Summary", Member::PerformanceSummary, "TyjbhzForm", "业绩汇总表",
     {"日期", "销售金额", "已收金额", "应收金额", "应付金额", "已付金额", "当日利润"}, "打印业绩汇总表&P", "yjhzbbdst", 1},
    {"Handlers", Member::Handlers, "TszylbForm", "收支经手人一览表", {"日期", "实收金额", "经手人", "支出金额"},
     "打印收支一览表&P", "szylbbdst", 2},
};

class MoneyListWindowTest : public GuiTest
{
protected:
    // Uses EXPECT rather than ASSERT for the exposure check, because gtest's ASSERT macros can
    // only be used in functions returning void.
    std::unique_ptr<MoneyListWindow> open(Member member)
    {
        auto window = std::make_unique<MoneyListWindow>(*ctx, member);
        window->resize(1300, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    static void type(MoneyListWindow &w, const char *box, const QString &text)
    {
        w.page()->filters()->control<QLineEdit>(u(box))->setText(text);
    }
    // Polls for up to 3 s until the list holds exactly `rows` rows; returns false on timeout
    // rather than failing.
    static bool listsRows(MoneyListWindow &w, int rows)
    {
        return QTest::qWaitFor([&] { return w.page()->list()->rowCount() == rows; }, 3000);
    }
    // The chart's first series holds `points` points (days or bars).
    static bool chartHas(MoneyListWindow &w, int points)
    {
        // Handles both chart kinds: a line series counts its points, a bar series counts the
        // values of its first bar set; an empty chart or any other series type gives false until
        // the timeout.
        return QTest::qWaitFor(
            [&] {
                const QList<QAbstractSeries *> all = w.chartView()->chart()->series();
                if (all.isEmpty())
                    return false;
                if (auto *line = qobject_cast<QLineSeries *>(all.first()))
                    return line->count() == points;
                auto *bars = qobject_cast<QBarSeries *>(all.first());
                return bars && !bars->barSets().isEmpty() && bars->barSets().first()->count() == points;
            },
            3000);
    }
    // Gives null when the window has no button with that objectName, so callers assert before
    // clicking where it matters.
    static QPushButton *button(MoneyListWindow &w, const char *name) { return w.findChild<QPushButton *>(u(name)); }
};

class MoneyListWindowsTest : public MoneyListWindowTest, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(MoneyListWindowsTest, ListsItsRangePrintsAndExports)
{
    const WindowCase &c = GetParam();
    seed(db());
    // The window must stay empty until a range or an explicit request asks for rows.
    auto w = open(c.member);
    EXPECT_EQ(w->objectName(), u(c.formName));
    EXPECT_EQ(w->windowTitle(), u(c.caption));
    DataGrid *list = w->page()->list();
    EXPECT_EQ(list->rowCount(), 0) << "empty until asked";
    QStringList shown;
    for (const QString &field : list->visibleFields())
        shown << list->title(field);
    for (const char *title : c.titles)
        EXPECT_TRUE(shown.contains(u(title))) << title << " in " << shown.join(u(",")).toStdString();
    ASSERT_TRUE(button(*w, "BitBtn2"));
    EXPECT_EQ(button(*w, "BitBtn2")->text(), u(c.printCaption));

    // One box alone sets no range: "确定 &T" lists everything.
    type(*w, "fedit", u("2026-11-10"));
    // With only the start date typed, the click still lists every seeded row, so the count must
    // exceed the single day's count.
    button(*w, "BitBtn1")->click();
    const int all = list->rowCount();
    EXPECT_GT(all, c.rowsOn10th);
    // Both boxes: the range narrows at once.
    type(*w, "tedit", u("2026-11-10"));
    ASSERT_TRUE(listsRows(*w, c.rowsOn10th)) << list->rowCount();

    // The print reads the list as shown through the member's dataset.
    int printed = -1;
    {
        // The handler takes the report instead of showing it; -2 marks a missing dataset and the
        // initial -1 marks a handler that was never called. Leaving the scope removes the handler
        // before the export.
        ScopedShowReportHandler handler([&](Report &report) {
            const ReportDataset *rows = report.data().dataset(u(c.dataset));
            printed = rows ? rows->rowCount() : -2;
        });
        button(*w, "BitBtn2")->click();
    }
    EXPECT_EQ(printed, c.rowsOn10th);

    // The export writes a workbook and opens it.
    button(*w, "BitBtn3")->click();
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(ui.openedDocuments.first().toLocalFile()));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

// Names each instance after WindowCase::name, giving test names such as …/Receipts.
INSTANTIATE_TEST_SUITE_P(Windows, MoneyListWindowsTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });

TEST_F(MoneyListWindowTest, ExpenseItemsFollowTheSupplierAndEditsReachTheBook)
{
    seed(db());
    auto w = open(Member::Expenses);
    // shp offers the expense items; its values follow the supplier typed into skh.
    auto *items = w->page()->filters()->control<PickBox>(u("shp"));
    ASSERT_TRUE(items);
    type(*w, "skh", u("光明五金"));
    ASSERT_TRUE(listsRows(*w, 2));
    QStringList offered = items->values();
    // Sorted because the order in which items are offered is not part of the check.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{u("刷子"), u("油漆")}));
    type(*w, "skh", u("华亚灯饰"));
    ASSERT_TRUE(listsRows(*w, 1));
    EXPECT_EQ(items->values(), QStringList{u("灯管")});

    // The listed row is the book's row: an amount typed there is stored when the list is read again.
    DataGrid *list = w->page()->list();
    ASSERT_FALSE(list->isReadOnly());
    // Row 0 is the only row, the 华亚灯饰 expense of 40; re-reading the list with BitBtn1 stores the
    // edit, so 45.5 shows up as 4550 cents.
    ASSERT_TRUE(list->setValue(0, u("金额"), 45.5));
    button(*w, "BitBtn1")->click();
    EXPECT_EQ(Cents::of(db().scalar(u("SELECT 金额 FROM zcdjM WHERE 供应商 = :s"), {{u("s"), u("华亚灯饰")}})), 4550);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

TEST_F(MoneyListWindowTest, AnApprovedExpenseIsNotChangedInTheList)
{
    seed(db());
    // Marks the 华亚灯饰 expense approved, so an edit to it must be refused.
    db().exec(u("UPDATE zcdjM SET 审核 = '已审核' WHERE 供应商 = '华亚灯饰'"));
    auto w = open(Member::Expenses);
    type(*w, "skh", u("华亚灯饰"));
    ASSERT_TRUE(listsRows(*w, 1));
    DataGrid *list = w->page()->list();
    list->setValue(0, u("金额"), 4);
    button(*w, "BitBtn1")->click();
    // The refusal leaves the book at 40 (4000 cents), and the list is reloaded with that value.
    EXPECT_EQ(ui.lastMessage(), u("支出记录已审核,不能再修改"));
    EXPECT_EQ(
        Cents::of(db().scalar(u("SELECT 金额 FROM zcdjM WHERE 供应商 = :s"), {{u("s"), u("华亚灯饰")}})),
        4000);
    EXPECT_EQ(Cents::of(list->value(0, u("金额"))), 4000) << "the list shows the book's amount again";
}

TEST_F(MoneyListWindowTest, SummaryChartShowsTheListedDaysAndSavesAsPicture)
{
    seed(db());
    auto w = open(Member::PerformanceSummary);
    type(*w, "fedit", u("2026-11-01"));
    type(*w, "tedit", u("2026-11-30"));
    DataGrid *list = w->page()->list();
    // The seed has orders or expenses on the 3rd, 10th and 12th, so the month gives three day
    // rows.
    ASSERT_TRUE(listsRows(*w, 3));
    ASSERT_TRUE(w->chartView());
    ASSERT_TRUE(chartHas(*w, 3));
    // Each series' point of a day is that day's row of the list (newest first there).
    QHash<QString, QLineSeries *> series;
    for (QAbstractSeries *s : w->chartView()->chart()->series())
        series.insert(s->name(), qobject_cast<QLineSeries *>(s));
    ASSERT_EQ(series.size(), 3);
    for (const char *field : {"销售金额", "已收款", "当日利润"}) {
        QLineSeries *line = series.value(u(field));
        ASSERT_TRUE(line) << field;
        ASSERT_EQ(line->count(), 3);
        for (int row = 0; row < 3; ++row) {
            // The list is newest first and the chart oldest first, so list row 0 (the 12th) is
            // point 2; x holds the day as milliseconds since the epoch.
            const QPointF point = line->at(2 - row);
            const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(point.x())).date();
            EXPECT_EQ(day, list->value(row, u("日期")).toDate()) << field;
            EXPECT_EQ(Cents::of(point.y()), Cents::of(list->value(row, u(field))))
                << field << " " << day.toString(Qt::ISODate).toStdString();
        }
    }
    // The 10th: sales 380, profit 380 - 120.
    EXPECT_EQ(Cents::of(series.value(u("当日利润"))->at(1).y()), 26000);

    // A narrower range: the chart follows.
    type(*w, "fedit", u("2026-11-10"));
    ASSERT_TRUE(listsRows(*w, 2));
    ASSERT_TRUE(chartHas(*w, 2));
    auto *first = qobject_cast<QLineSeries *>(w->chartView()->chart()->series().value(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count(), 2);

    const QString path = m_dir.filePath(u("chart.png"));
    // The queued path answers the save-file question, so the click writes the picture without a
    // dialog.
    ui.fileAnswers.enqueue(path);
    button(*w, "saveChart")->click();
    QImage saved(path);
    EXPECT_FALSE(saved.isNull());
    // A width over 100 shows that a real rendering was saved rather than an empty image.
    EXPECT_GT(saved.width(), 100);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

TEST_F(MoneyListWindowTest, TotalsChartSumsTheListPerDay)
{
    seed(db());
    auto w = open(Member::Expenses);
    type(*w, "fedit", u("2026-11-01"));
    type(*w, "tedit", u("2026-11-30"));
    // Three expense rows spread over two days give one bar per day.
    ASSERT_TRUE(listsRows(*w, 3));
    ASSERT_TRUE(w->chartView());
    ASSERT_TRUE(chartHas(*w, 2));
    const QList<QAbstractSeries *> series = w->chartView()->chart()->series();
    ASSERT_EQ(series.size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(series.first());
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->barSets().size(), 1);
    const QBarSet *set = bars->barSets().first();
    ASSERT_EQ(set->count(), 2);
    // The 10th sums to 120 (12000 cents) and the 12th to 40 + 5 (4500 cents).
    EXPECT_EQ(Cents::of(set->at(0)), 12000);
    EXPECT_EQ(Cents::of(set->at(1)), 4500);
}

} // namespace
