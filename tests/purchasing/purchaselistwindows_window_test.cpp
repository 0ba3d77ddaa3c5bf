/*
 * Tests two purchasing windows built from ListPage. StockAlarmWindow lists materials below or
 * above their limits, shows only the matching limit column and title, refuses to export before any
 * listing, and stores limits edited in the grid. PurchaseStatementWindow filters by material with
 * footer totals, prints through the stored jhdzd format, exports, and prints nothing once that
 * format is deleted. Helpers open a window, press a button by object name and read the listed 商品编号
 * values.
 */
#include "db/database.h"
#include "purchasing/purchaselistwindows.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/guitest.h"
#include "ui/datagrid.h"
#include "ui/filterpanel.h"
#include "ui/listpage.h"
#include "ui/pickbox.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class PurchaseListWindowsTest : public GuiTest
{
protected:
    // EXPECT is used here rather than ASSERT, because gtest's ASSERT macros can only be used in
    // functions returning void.
    template <class W> std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>(*ctx);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // A missing button fails the test and returns from press only, so no click happens.
    void press(QWidget &w, const char *name)
    {
        auto *b = w.findChild<QPushButton *>(u(name));
        ASSERT_TRUE(b) << name;
        b->click();
    }
    QStringList codes(ListPage *page)
    {
        QStringList out;
        for (int r = 0; r < page->list()->rowCount(); ++r)
            out << page->list()->value(r, u("商品编号")).toString();
        return out;
    }
};

TEST_F(PurchaseListWindowsTest, TheAlarmButtonsSwapListLimitColumnAndTitle)
{
    // LOW is below its lower limit (4 < 5), HIGH above its upper (120 > 100), and FINE between
    // them.
    db().exec(u("INSERT INTO sp (商品编号, 库存, 库存下限, 库存上限) VALUES ('LOW', 4, 5, 100), ('HIGH', "
                "120, 5, 100), "
                "('FINE', 50, 5, 100)"));
    auto w = open<StockAlarmWindow>();
    ListPage *page = w->page();
    EXPECT_EQ(page->list()->rowCount(), 0);
    // Nothing listed yet: nothing to export.
    press(*w, "exportButton");
    EXPECT_EQ(ui.lastMessage(), u("请先按“低于下限”或“高于上限”列出物料，再导出。"));
    // Refusing the export opens no document.
    EXPECT_TRUE(ui.openedDocuments.isEmpty());

    struct Case
    {
        const char *button;
        const char *listed;
        const char *title;
        bool lowerShown;
    };
    // The third case repeats the first, showing that switching back restores the lower-limit
    // column and the title.
    for (const Case &c : {Case{"belowButton", "LOW", "低于库存下限产品", true},
                          Case{"aboveButton", "HIGH", "高于库存上限产品", false},
                          Case{"belowButton", "LOW", "低于库存下限产品", true}}) {
        press(*w, c.button);
        EXPECT_EQ(codes(page), QStringList{u(c.listed)}) << c.button;
        EXPECT_EQ(w->listTitle(), u(c.title));
        const QStringList shown = page->list()->visibleFields();
        EXPECT_EQ(shown.contains(u("库存下限")), c.lowerShown) << c.button;
        EXPECT_EQ(shown.contains(u("库存上限")), !c.lowerShown) << c.button;
    }

    // A limit corrected in the list is stored: the material leaves the list.
    ASSERT_TRUE(page->list()->setValue(0, u("库存下限"), 3));
    press(*w, "belowButton");
    EXPECT_TRUE(codes(page).isEmpty());
    EXPECT_EQ(db().scalar(u("SELECT 库存下限 FROM sp WHERE 商品编号 = 'LOW'")).toDouble(), 3);

    // The above listing gives the export a row, and openedDocuments records the written file.
    press(*w, "aboveButton");
    press(*w, "exportButton");
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(ui.openedDocuments.first().toLocalFile()));
}

TEST_F(PurchaseListWindowsTest, TheStatementPrintsThroughItsFormatAndExports)
{
    db().exec(
        u("INSERT INTO purM (单据编号, 日期, 供应商) VALUES ('JH2026120001', '2026-12-01', '华南建材'), "
          "('JH2026120002', '2026-12-02', '东方灯饰')"));
    db().exec(u("INSERT INTO purD (单据编号, 名称, 数量, 金额) VALUES ('JH2026120001', '铝板', 2, 71), "
                "('JH2026120001', '灯箱布', 1, 12.8), ('JH2026120002', '灯箱布', 3, 38.4)"));
    auto w = open<PurchaseStatementWindow>();
    ListPage *page = w->page();
    // The material box offers the distinct names found in purD, sorted.
    EXPECT_EQ(page->filters()->control<PickBox>(u("hpedit"))->values(),
              (QStringList{u("灯箱布"), u("铝板")}));

    page->filters()->control<PickBox>(u("hpedit"))->setText(u("灯箱布"));
    // BitBtn1 runs the statement query with the chosen material.
    press(*w, "BitBtn1");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page->list()->totalsPending() && page->list()->rowCount() == 2; }));
    // The 灯箱布 lines sum to 12.8 + 38.4 = 51.2 in 金额 and 1 + 3 = 4 in 数量.
    EXPECT_DOUBLE_EQ(page->list()->footerValue(u("金额")).toDouble(), 51.2);
    EXPECT_DOUBLE_EQ(page->list()->footerValue(u("数量")).toDouble(), 4);

    QStringList printed;
    QString fileTitle;
    // The handler is in place only while the button is pressed. It receives the Report instead of
    // showing it and collects the jhbdst dataset's document numbers.
    auto print = [&] {
        printed.clear();
        ScopedShowReportHandler handler([&](Report &report) {
            fileTitle = report.fileTitle();
            const ReportDataset *rows = report.data().dataset(u("jhbdst"));
            ASSERT_TRUE(rows);
            for (int r = 0; r < rows->rowCount(); ++r)
                printed << rows->value(r, u("单据编号")).toString();
        });
        press(*w, "BitBtn2");
    };
    print();
    // The printed rows keep the list's newest-first order.
    EXPECT_EQ(printed, (QStringList{u("JH2026120002"), u("JH2026120001")}));
    // The file title appends the context's today in yyyy-MM-dd.
    EXPECT_EQ(fileTitle, u("物料采购对账单 ") + ctx->today().toString(u("yyyy-MM-dd")));

    press(*w, "BitBtn3");
    ASSERT_EQ(ui.openedDocuments.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(ui.openedDocuments.first().toLocalFile()));

    // Without the stored format the print does nothing.
    db().exec(u("DELETE FROM bbmc WHERE 报表名称 = 'jhdzd'"));
    print();
    // The handler is never reached and no message is shown.
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
}

} // namespace
