// The material statistics and the profit window as the user meets them: the statistics' boxes
// that match a whole value unless a wildcard is typed (and say so), the profit of an order of
// two lines worked out by hand, its footers, the charts beside it and their picture.
#include "analysis/deliverystatisticswindow.h"
#include "analysis/materialstatisticswindow.h"
#include "analysis/profitwindow.h"
#include "db/database.h"
#include "money/cents.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/gridfooter.h"
#include "ui/pickbox.h"
#include "ui/totalschart.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Every field name, box name and expected text passes through this, so the UTF-8 source literals
// become QString without a lossy narrow-to-QString conversion.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Order P1 of 金鼎装饰 on 2026-11-15 with two lines:
// - 发光字: 2 at 10 with a discount of 90 %, material M1 bought at 6: 2 × (10 × 0.9 − 6) = 6.00;
// - 喷绘灯箱: 3.5 at 25, no discount, material M2 bought at 20: 3.5 × (25 − 20) = 17.50;
// the order's profit 23.50. Order Q1 of 华联超市 in October earns 1 × (50 × 100 % − 20) = 30.
void seed(Database &db)
{
    // The purchase price 进价 is what profit subtracts per unit, and order lines reach it through
    // 商品编号.
    MaterialBuilder(db).code(u("M1")).name(u("亚克力发光字")).set(u("进价"), 6).insert();
    MaterialBuilder(db).code(u("M2")).name(u("灯箱布")).set(u("进价"), 20).insert();
    // The 折扣 value is a percentage: 90 turns the price 10 into 9 before the cost 6 is subtracted.
    OrderBuilder(db).number(u("P1")).customer(u("金鼎装饰")).salesman(u("张三")).state(u("已签回"))
        .set(u("送货车牌"), u("粤A12345")).date(QDate(2026, 11, 15))
        .line(u("发光字"), 2, 10, {{u("商品编号"), u("M1")}, {u("折扣"), 90}})
        .line(u("喷绘灯箱"), 3.5, 25, {{u("商品编号"), u("M2")}})
        .insert();
    // Dated in October, this order gives the month chart a second category once all orders are
    // listed.
    OrderBuilder(db).number(u("Q1")).customer(u("华联超市")).salesman(u("李四")).state(u("已收款"))
        .date(QDate(2026, 10, 8))
        .line(u("招牌"), 1, 50, {{u("商品编号"), u("M2")}, {u("折扣"), 100}})
        .insert();
}

class AnalysisWindowsTest : public GuiTest
{
protected:
    // Builds W from the shared context and makes it wide enough for list and charts. A window that
    // never appears is recorded as a failure, but it is still returned. The caller owns it, so it
    // closes when the test ends.
    template <class W> std::unique_ptr<W> open()
    {
        auto window = std::make_unique<W>(*ctx);
        window->resize(1400, 760);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Only sets the box's text. Steps that call this and then expect a new row count with no click
    // rely on the window querying again when the text changes.
    static void type(ListWindow &w, const char *box, const QString &text)
    {
        w.page()->filters()->control<QLineEdit>(u(box))->setText(text);
    }
    static bool listsRows(ListWindow &w, int rows)
    {
        // Waits up to 5 s for the exact row count and for the footer totals to stop pending.
        // Checking the count alone could read footers from the previous query.
        return QTest::qWaitFor(
            [&] { return w.page()->list()->rowCount() == rows && !w.page()->list()->totalsPending(); }, 5000);
    }
    // Returns null when the window has no push button of that name.
    static QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(u(name)); }
};

TEST_F(AnalysisWindowsTest, ProfitOfAnOrderOfTwoLinesAsWorkedOutByHand)
{
    seed(db());
    auto w = open<ProfitWindow>();
    EXPECT_EQ(w->objectName(), u("Tlrform"));
    EXPECT_EQ(w->windowTitle(), u("利润统计"));
    DataGrid *list = w->page()->list();
    EXPECT_EQ(list->objectName(), u("lrgrid"));
    // Nothing is queried until a filter changes or the query button is pressed.
    EXPECT_EQ(list->rowCount(), 0) << "empty until asked";
    bool hint = false;
    // The || keeps the flag true once one label matches.
    for (QLabel *l : w->findChildren<QLabel *>())
        hint = hint || l->text() == u("不选择条件则查询所有出货利润，查询条件可以按要求增减，不要的查询条件清空即可。");
    EXPECT_TRUE(hint);

    // The customer's drop-down offers the stored customers.
    auto *customer = w->page()->filters()->control<PickBox>(u("khedit"));
    ASSERT_TRUE(customer);
    // Read off the screen's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return customer->values().contains(u("金鼎装饰")); }, 10000));
    // Part of the name is enough in this box: "金鼎" keeps only P1's two lines.
    type(*w, "khedit", u("金鼎"));
    ASSERT_TRUE(listsRows(*w, 2));
    // Lines are keyed by name because their order is not asserted; Cents::of turns 6.00 into 600.
    QMap<QString, qint64> profit;
    for (int row = 0; row < 2; ++row)
        profit.insert(list->value(row, u("名称")).toString(), Cents::of(list->value(row, u("利润"))));
    // 2 × (10 × 0.9 − 6) = 6.00 and 3.5 × (25 − 20) = 17.50.
    EXPECT_EQ(profit.value(u("发光字")), 600);
    EXPECT_EQ(profit.value(u("喷绘灯箱")), 1750);
    // Footers: profit 600 + 1750 = 2350, quantity 2 + 3.5 = 5.5, and the name column carries the
    // label.
    EXPECT_EQ(Cents::of(list->footerValue(u("利润"))), 2350);
    EXPECT_DOUBLE_EQ(list->footerValue(u("数量")).toDouble(), 5.5);
    EXPECT_EQ(list->footerValue(u("名称")).toString(), u("合计:"));

    // The month chart shows that month with that profit, the customer chart that customer.
    TotalsChart *months = w->monthChart();
    // Months are labelled two-digit year/month, so 2026-11 becomes 26/11. On timeout the
    // categories actually shown are printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->categories() == QStringList{u("26/11")}; }, 3000))
        << months->categories().join(u(",")).toStdString();
    EXPECT_EQ(Cents::of(months->values().value(0)), 2350);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->customerChart()->categories() == QStringList{u("金鼎装饰")}; }, 3000));

    // All orders: two months, the customers largest first (drawn from the bottom up).
    type(*w, "khedit", QString());
    // Clearing the box and pressing BitBtn1 lists all three lines: 2350 + 3000 = 5350.
    button(*w, "BitBtn1")->click();
    ASSERT_TRUE(listsRows(*w, 3));
    EXPECT_EQ(Cents::of(list->footerValue(u("利润"))), 5350);
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->categories().size() == 2; }, 3000));
    EXPECT_EQ(months->categories(), (QStringList{u("26/10"), u("26/11")}));
    // 金鼎装饰 (23.50) comes before 华联超市 (30.00), so the larger bar is drawn last and ends on top.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w->customerChart()->categories() == QStringList{u("金鼎装饰"), u("华联超市")}; }, 3000))
        << w->customerChart()->categories().join(u(",")).toStdString();

    const QString path = m_dir.filePath(u("profit.png"));
    // The save dialog takes this queued path without asking. An image taller than 300 shows both
    // charts went into one picture.
    ui.fileAnswers.enqueue(path);
    button(*w, "saveChart")->click();
    const QImage saved(path);
    EXPECT_FALSE(saved.isNull());
    EXPECT_GT(saved.height(), 300) << "both charts";

    // BitBtn2 exports the list; one document must be opened and exist on disk, with no message
    // shown.
    button(*w, "BitBtn2")->click();
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(ui.openedDocuments.first().toLocalFile()));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

TEST_F(AnalysisWindowsTest, UnderTheProfitsALineSaysHowManyLinesHadNone)
{
    seed(db());
    // R1 adds two lines that earn nothing: 设计费 names no material, and 安装 names NOPE, which is not
    // stored. That makes 3 + 2 = 5 rows while the profit stays 5350.
    OrderBuilder(db())
        .number(u("R1"))
        .customer(u("华联超市"))
        .salesman(u("李四"))
        .state(u("已打印"))
        .date(QDate(2026, 11, 2))
        .line(u("设计费"), 1, 200)
        .line(u("安装"), 1, 150, {{u("商品编号"), u("NOPE")}})
        .insert();
    auto w = open<ProfitWindow>();
    QLabel *note = w->page()->note();
    ASSERT_TRUE(note);
    button(*w, "BitBtn1")->click();
    ASSERT_TRUE(listsRows(*w, 5));
    EXPECT_EQ(Cents::of(w->page()->list()->footerValue(u("利润"))), 5350);
    // The note is filled separately from the rows, so it is polled on its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note->text().isEmpty(); }, 5000));
    EXPECT_EQ(note->text(), u("2 行未指定物料或物料没有进价，未计利润。"));

    // P1's lines all have priced materials, so the note must clear rather than keep the earlier
    // count.
    type(*w, "khedit", u("金鼎"));
    ASSERT_TRUE(listsRows(*w, 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->text().isEmpty(); }, 5000)) << note->text().toStdString();
}

TEST_F(AnalysisWindowsTest, DeliveryStatisticsGroupAsTheEntrySaysWithFootersChartExportAndPrint)
{
    seed(db());
    // Order amounts 1234.5 + 50 make the amount footer 1284.50, that is 128450 cents.
    db().exec(u("UPDATE shd SET 总金额 = 1234.5 WHERE 送货单号 = 'P1'"));
    db().exec(u("UPDATE shd SET 总金额 = 50 WHERE 送货单号 = 'Q1'"));
    db().exec(u("UPDATE 销货单位 SET 中文名称 = '星光广告'"));
    // The company is loaded again so the renamed seller reaches the print header.
    ctx->reloadCompany();
    // Three delivered items: two for P1 and one for Q1. That gives 2 delivery notes, 3 pieces and
    // quantity 2 + 3.5 + 1 = 6.5.
    for (const auto &[order, quantity] : {std::pair{"P1", 2.0}, {"P1", 3.5}, {"Q1", 1.0}})
        db().exec(
            u("INSERT INTO cp (业务单号, 数量, 送货, 送货日期) VALUES (:o, :q, '已送货', :d)"),
            {{u("o"), u(order)}, {u("q"), quantity}, {u("d"), QDateTime(QDate(2026, 11, 20), QTime(10, 0))}});

    // Grouped by customer. The list fills as soon as the window opens, with no click.
    auto w = std::make_unique<DeliveryStatisticsWindow>(*ctx, AnalysisStore::DeliveryGrouping::Customer);
    w->resize(1400, 760);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(w->windowTitle(), u("送货统计报表(客户)"));
    DataGrid *list = w->page()->list();
    ASSERT_TRUE(listsRows(*w, 2));
    EXPECT_EQ(list->visibleFields(),
              (QStringList{u("客户名称"), u("送货单数"), u("成品件数"), u("数量"), u("金额")}));
    EXPECT_EQ(list->footerValue(u("客户名称")).toString(), u("合计"));
    EXPECT_EQ(list->footerValue(u("送货单数")).toInt(), 2);
    EXPECT_EQ(list->footerValue(u("成品件数")).toInt(), 3);
    EXPECT_DOUBLE_EQ(list->footerValue(u("数量")).toDouble(), 6.5);
    EXPECT_EQ(Cents::of(list->footerValue(u("金额"))), 128450);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->chart()->categories().size() == 2; }, 5000));
    // Lying bars: the largest stands on top, drawn last.
    EXPECT_EQ(w->chart()->categories(), (QStringList{u("华联超市"), u("金鼎装饰")}));

    // The print carries the company, the title, every group and the sums.
    QStringList printed;
    {
        // The handler collects every text on the prepared pages instead of showing the report. Its
        // scope ends before anything else is printed.
        ScopedShowReportHandler handler([&](Report &report) {
            for (const PreparedPage &page : report.prepare().pages)
                for (const ReportObject &o : page.items)
                    printed << o.text;
        });
        button(*w, "printButton")->click();
    }
    // 全部日期 stands for the unset date range; 1,284.50 is the amount sum as printed.
    for (const char *text :
         {"星光广告", "送货统计报表(客户)", "全部日期", "金鼎装饰", "华联超市", "合计", "1,284.50"})
        EXPECT_TRUE(printed.contains(u(text))) << text << " in " << printed.join(u("|")).toStdString();

    // Every delivery is dated 2026-11-20, so a December range empties both the list and the chart.
    type(*w, "fedit", u("2026-12-01"));
    type(*w, "tedit", u("2026-12-31"));
    button(*w, "BitBtn1")->click();
    ASSERT_TRUE(listsRows(*w, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->chart()->categories().isEmpty(); }, 5000));

    button(*w, "BitBtn2")->click();
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

TEST_F(AnalysisWindowsTest, StatisticsBoxesMatchTheWholeValueAndSaySo)
{
    // The unit price is derived as amount / quantity, for example 12 / 2 = 6.
    auto use = [&](const QDate &day, const char *order, const char *name, double qty, double amount) {
        insertRow(db(), u("zzcl"),
                  {{u("日期"), day}, {u("业务单号"), u(order)}, {u("商品编号"), u("M1")}, {u("名称"), u(name)},
                   {u("单位"), u("张")}, {u("数量"), qty}, {u("进价"), amount / qty}, {u("金额"), amount}});
    };
    // Two 灯箱布 rows (quantity 5, amount 30) and one 铝板 row (amount 40) make a total of 70, that is
    // 7000 cents.
    use(QDate(2026, 11, 3), "A1", "灯箱布", 2, 12);
    use(QDate(2026, 11, 4), "A2", "灯箱布", 3, 18);
    use(QDate(2026, 11, 5), "A2", "铝板", 1, 40);
    auto w = open<MaterialStatisticsWindow>();
    EXPECT_EQ(w->objectName(), u("Ttj_Form"));
    EXPECT_EQ(w->windowTitle(), u("制作物料统计"));
    DataGrid *list = w->page()->list();
    EXPECT_EQ(list->objectName(), u("tjgrid"));
    QStringList titles;
    for (const QString &field : list->visibleFields())
        titles << list->title(field);
    EXPECT_EQ(titles.mid(0, 4), (QStringList{u("日期"), u("业务单号"), u("物料编号"), u("物料名称")}));

    for (const char *box : {"hpedit", "ywedit"}) {
        QWidget *control = w->page()->filters()->control(u(box));
        ASSERT_TRUE(control);
        EXPECT_TRUE(control->toolTip().contains(u("%"))) << box << ": the box tells how to find a part";
    }
    bool hint = false;
    for (QLabel *l : w->findChildren<QLabel *>())
        hint = hint || (l->isVisible() && l->text().contains(u("%灯箱%")));
    EXPECT_TRUE(hint) << "the line over the list tells it too";
    button(*w, "BitBtn1")->click();
    ASSERT_TRUE(listsRows(*w, 3));
    // The 11-05 row comes first.
    EXPECT_EQ(list->value(0, u("名称")).toString(), u("铝板")) << "newest first";
    EXPECT_EQ(Cents::of(list->footerValue(u("金额"))), 7000);
    EXPECT_EQ(list->footerValue(u("单位")).toString(), u("合计"));

    // Without % the box matches the whole value, so "灯箱" finds nothing, while "灯箱%" finds both 灯箱布
    // rows: 2 + 3 = 5.
    type(*w, "hpedit", u("灯箱"));
    ASSERT_TRUE(listsRows(*w, 0));
    type(*w, "hpedit", u("灯箱%"));
    ASSERT_TRUE(listsRows(*w, 2));
    EXPECT_DOUBLE_EQ(list->footerValue(u("数量")).toDouble(), 5);
    // Boxes combine: A2 together with 灯箱% leaves only the 11-04 row.
    type(*w, "ywedit", u("A2"));
    ASSERT_TRUE(listsRows(*w, 1));

    // The report kind changes the hidden Ptype label's text without showing it.
    w->setReportKind(u("制作统计报表(客户)"));
    EXPECT_EQ(w->findChild<QLabel *>(u("Ptype"))->text(), u("制作统计报表(客户)"));
    EXPECT_FALSE(w->findChild<QLabel *>(u("Ptype"))->isVisible());

    button(*w, "BitBtn2")->click();
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

} // namespace
