/*
 * Tests DataGrid on one database through a shown window: number and date display rules in
 * GridFormat, footer sums and their alignment, column widths and remembered widths, check boxes,
 * sorting, Enter navigation, refused and failed writes, Escape, new rows, colours, pick lists and
 * the forEachRow export read. The fixture builds a 900 by 400 grid, and each test seeds rows, sets
 * columns, opens the grid with setTable or setQuery, and only then calls show. Cells are reached
 * by field name through the columns' order, and editors are found as visible direct children of
 * the viewport. Messages and questions go to ScriptedUi, where the tests read them back and queue
 * the answers.
 */
#include "ui/datagrid.h"

#include "support/builders.h"
#include "support/guitest.h"
#include "ui/datebox.h"
#include "ui/gridfooter.h"
#include "list/gridformat.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QFontMetricsF>
#include <QTest>
#include <QtMath>
#include <QToolButton>

namespace {

// Builds a column with a field, a footer kind and a display format; the empty format is passed
// through as an empty string.
GridColumn column(const char *field, GridColumn::Footer footer = GridColumn::Footer::None,
                  const char *format = "")
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.footer = footer;
    c.format = QString::fromUtf8(format);
    return c;
}

// A column whose footer shows fixed text, such as 合计, in place of a computed value.
GridColumn textFooter(const char *field, const char *text)
{
    GridColumn c = column(field, GridColumn::Footer::Text);
    c.footerText = QString::fromUtf8(text);
    return c;
}

// The program's locale for one test: short dates read "2026/12/12".
struct ChineseLocale
{
    ChineseLocale() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    ~ChineseLocale() { QLocale::setDefault(saved); }
    // The default-constructed QLocale is the default locale in force before the constructor body
    // changes it, so the destructor restores whatever was there, even when a test fails partway.
    QLocale saved;
};

class DataGridTest : public GuiTest
{
protected:
    // The grid is created but not shown here, so a test can set columns and open data before the
    // first layout.
    void SetUp() override
    {
        GuiTest::SetUp();
        grid = std::make_unique<DataGrid>(ui);
        grid->resize(900, 400);
    }

    void show()
    {
        grid->show();
        grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    void addAccount(const QString &holder, const QString &bank, double deposit)
    {
        db().exec(
            QStringLiteral("INSERT INTO yxzl (户名, 开户银行, 存款) VALUES (:h, :b, :d)"),
            {{QStringLiteral("h"), holder}, {QStringLiteral("b"), bank}, {QStringLiteral("d"), deposit}});
    }

    void addReceipt(const QString &customer, double amount, const QString &state = {})
    {
        ReceiptBuilder(db()).customer(customer).amount(amount).state(state).set("选择", false).insert();
    }

    QTableView *view() { return grid->view(); }
    // Looks a field up among all configured columns, hidden ones included, which matches model
    // columns as long as no section has been moved.
    QModelIndex cell(int row, const char *field)
    {
        const QStringList fields = allFields();
        return view()->model()->index(row, int(fields.indexOf(QString::fromUtf8(field))));
    }
    QStringList allFields()
    {
        QStringList fields;
        for (const GridColumn &c : grid->columns())
            fields << c.field;
        return fields;
    }

    // The cell editor that is open; closed ones linger until deleted later.
    template <typename T> T *openEditor()
    {
        // Closed editors linger until their deferred delete runs, so these are processed before
        // the search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (T *w : view()->viewport()->findChildren<T *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    // Opens the cell's editor, replaces its text and presses Enter in it.
    void typeIntoCell(int row, const char *field, const QString &text)
    {
        const QModelIndex index = cell(row, field);
        view()->setCurrentIndex(index);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view()->edit(index);
        auto *edit = openEditor<QLineEdit>();
        ASSERT_TRUE(edit) << "no editor for " << field;
        edit->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Clicks five pixels into the section at mid-height; sectionViewportPosition follows moved and
    // scrolled sections.
    void clickTitle(int logical)
    {
        QHeaderView *header = view()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(logical) + 5, header->height() / 2));
    }

    // Reads a single value straight from the database, bypassing the grid, so a test can tell a
    // value that is written from one that is only shown.
    QVariant stored(const QString &sql) { return db().scalar(sql); }

    std::unique_ptr<DataGrid> grid;
};

// ---- number formats

struct FormatCase
{
    // A pattern such as 0.00, #,##0.00 or 0.00;(0.00) as GridFormat::number takes it.
    const char *pattern;
    double value;
    const char *text;
};

class NumberFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(NumberFormatTest, WritesTheNumberWithThePattern)
{
    const FormatCase &c = GetParam();
    // Each case must give exactly the listed text, including the empty text that an all-optional
    // pattern gives for zero.
    EXPECT_EQ(GridFormat::number(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text))
        << c.pattern << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, NumberFormatTest,
    ::testing::Values(FormatCase{"0.00", 1234.5, "1234.50"}, FormatCase{"0.00", 0, "0.00"},
                      FormatCase{"0.00", -0.001, "0.00"}, FormatCase{",#.00", 1234567.891, "1,234,567.89"},
                      FormatCase{",#.00", 0.5, ".50"},
                      FormatCase{"###,###,###.##", 1234567.891, "1,234,567.89"},
                      FormatCase{"###,###,###.##", 12.5, "12.5"}, FormatCase{"###,###,###.##", 1000, "1,000"},
                      FormatCase{"###,###,###.##", 0, ""}, FormatCase{"###,###,###.##", -1234.5, "-1,234.5"},
                      FormatCase{"#,##0.00", 999.999, "1,000.00"}, FormatCase{"0", 41.7, "42"},
                      FormatCase{"¥#,##0.00元", 12, "¥12.00元"},
                      // As printed: half away from zero on the written value, sections by sign.
                      FormatCase{"0.00", 2.675, "2.68"}, FormatCase{"0.00;(0.00)", -3.5, "(3.50)"}));

// Under the Chinese locale a date shows as year/month/day without padding; midnight hides the
// time, and any other time shows in full.
TEST(GridDisplayTest, ShowsDatesInTheShortFormAndKeepsTheTimeWhenThereIsOne)
{
    const ChineseLocale locale;
    EXPECT_EQ(GridFormat::display(QDate(2026, 12, 12)), QStringLiteral("2026/12/12"));
    EXPECT_EQ(GridFormat::display(QDateTime(QDate(2026, 1, 5), QTime(0, 0))), QStringLiteral("2026/1/5"));
    EXPECT_EQ(GridFormat::display(QDateTime(QDate(2026, 1, 5), QTime(9, 30, 5))),
              QStringLiteral("2026/1/5 09:30:05"));
    // How SQLite hands back a stored date, and a text that only looks like one.
    EXPECT_EQ(GridFormat::display(GridFormat::fromStorage(QStringLiteral("2026-01-05"))),
              QStringLiteral("2026/1/5"));
    // Stored dates and times come back typed; texts that only look like them stay texts.
    const QVariant stored[][2] = {
        {QStringLiteral("2026-01-05"), QDate(2026, 1, 5)},
        {QStringLiteral("2026-01-05 13:04:59"), QDateTime(QDate(2026, 1, 5), QTime(13, 4, 59))},
        {QStringLiteral("2028-02-29 00:00:00"), QDateTime(QDate(2028, 2, 29), QTime(0, 0))},
    };
    for (const auto &c : stored) {
        EXPECT_EQ(GridFormat::fromStorage(c[0]), c[1]) << c[0].toString().toStdString();
        EXPECT_EQ(GridFormat::fromStorage(c[0]).typeId(), c[1].typeId()) << c[0].toString().toStdString();
    }
    // Each of these texts must be returned as the same text: a trailing character, an impossible
    // month or day, a bad sign or digit, a slash, a T separator, hour 24, a malformed time and a
    // full-width digit are all rejected.
    for (const char *text : {"2026-01-05x", "2026-13-05", "2026-02-30", "-026-01-05", "20x6-01-05", "2026/01/05",
                             "2026-01-05T13:04:59", "2026-01-05 24:00:00", "2026-01-05 13:4:599", "2026-01-0５"})
        EXPECT_EQ(GridFormat::fromStorage(QString::fromUtf8(text)), QVariant(QString::fromUtf8(text))) << text;
    // An invalid QVariant, such as a NULL, shows as empty text.
    EXPECT_EQ(GridFormat::display(QVariant()), QString());
}

// ---- footer

TEST_F(DataGridTest, FooterSumFollowsEditsBeforeTheRowIsWritten)
{
    // Deposits of 100, 200.5 and 300 give a footer of 600.5, written as 600.50 by the 0.00 format.
    addAccount(QStringLiteral("甲"), QStringLiteral("工行"), 100);
    addAccount(QStringLiteral("乙"), QStringLiteral("农行"), 200.5);
    addAccount(QStringLiteral("丙"), QStringLiteral("工行"), 300);
    grid->setColumns(
        {column("户名"), textFooter("开户银行", "合计"), column("存款", GridColumn::Footer::Sum, "0.00")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl"), {}, {}, QStringLiteral("户名")));
    show();

    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 600.5);
    EXPECT_EQ(grid->footer()->cellText(2), QStringLiteral("600.50"));
    EXPECT_EQ(grid->footer()->cellText(1), QStringLiteral("合计"));

    // Finds 甲 by value because the list is ordered by 户名, and the row number is not assumed.
    const int row = [&] {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->value(r, QStringLiteral("户名")) == QStringLiteral("甲"))
                return r;
        return -1;
    }();
    typeIntoCell(row, "存款", QStringLiteral("150"));
    // 100 becomes 150, so the footer grows by 50 to 650.5 while the table still holds 100, because
    // the cursor has not left the row.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 650.5);
    EXPECT_EQ(grid->footer()->cellText(2), QStringLiteral("650.50"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT 存款 FROM yxzl WHERE 户名 = '甲'")).toDouble(), 100)
        << "not written yet";

    // Setting 0 from code updates the footer the same way a typed value does: 650.5 - 150 = 500.5.
    grid->setValue(row, QStringLiteral("存款"), 0);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 500.5);

    // A new filter writes the edit first and sums only what it lists.
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl"), QStringLiteral("开户银行 = :b"),
                               {{QStringLiteral("b"), QStringLiteral("工行")}}));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT 存款 FROM yxzl WHERE 户名 = '甲'")).toDouble(), 0);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 300);
}

TEST(GridDisplayTest, ANumberWithoutAFormatShowsTheFewestDecimalsToFourPlaces)
{
    // Each value is rounded to four decimals and trailing zeros are dropped: 1234.56789 gives
    // 1234.5679 and 3.0 gives 3, while ±0.00004 gives 0 with no minus sign; 1e16 + 2 is exact in a
    // double and is written out in full.
    const std::pair<double, const char *> cases[] = {
        {47108.8999999999, "47108.9"},
        {193625088.729999, "193625088.73"},
        {2.5, "2.5"},
        {3.0, "3"},
        {1234.56789, "1234.5679"},
        {0.00004, "0"},
        {-0.00004, "0"},
        {-12.25, "-12.25"},
        {1e16 + 2, "10000000000000002"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(GridFormat::display(value), QString::fromUtf8(text)) << value;
}

TEST_F(DataGridTest, AQuantityFooterWithoutAFormatShowsNoBinaryNoise)
{
    {
        Transaction t(db());
        // A hundred deposits of 0.1 add up, in doubles, to a value that is not exactly 10.
        for (int i = 0; i < 100; ++i)
            addAccount(QStringLiteral("户%1").arg(i), QStringLiteral("农行"), 0.1);
        t.commit();
    }
    grid->setColumns({textFooter("户名", "合计"), column("存款", GridColumn::Footer::Sum)});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl"), {}, {}, QStringLiteral("户名")));
    show();
    ASSERT_NE(QString::number(grid->footerValue(QStringLiteral("存款")).toDouble(), 'g', 15),
              QStringLiteral("10"))
        << "the fixture must carry the noise the footer hides";
    // The footer has no format, so the fewest-decimals rule writes the sum as 10.
    EXPECT_EQ(grid->footer()->cellText(1), QStringLiteral("10"));
}

TEST_F(DataGridTest, QueryFooterSumsComeFromTheWholeFilteredResult)
{
    {
        Transaction t(db());
        for (int i = 0; i < 700; ++i)
            addReceipt(i % 2 ? QStringLiteral("东方") : QStringLiteral("西方"), i);
        t.commit();
    }
    grid->setColumns(
        {textFooter("客户名称", "合计"), column("金额", GridColumn::Footer::Sum, "###,###,###.##")});
    const QString select = QStringLiteral("SELECT 编号, 客户名称, 金额 FROM ywsk WHERE 客户名称 LIKE :k");
    ASSERT_TRUE(grid->setQuery(db(), select, {{QStringLiteral("k"), QStringLiteral("%")}},
                               QStringLiteral("编号"), QStringLiteral("编号")));
    EXPECT_EQ(grid->rowCount(), 700);
    // Fewer rows are loaded than the list holds, so the footer must come from an aggregate over
    // the whole filtered query.
    EXPECT_LT(grid->loadedRowCount(), 700) << "the sum must not need every row";
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")).toDouble(), 699.0 * 700 / 2);
    // 244650 written with ###,###,###.## is 244,650, with no decimals because the fraction part is
    // zero.
    EXPECT_EQ(grid->footer()->cellText(1), QStringLiteral("244,650"));

    ASSERT_TRUE(grid->setQuery(db(), select, {{QStringLiteral("k"), QStringLiteral("东方")}},
                               QStringLiteral("编号"), QStringLiteral("编号")));
    EXPECT_EQ(grid->rowCount(), 350);
    // Adds the odd amounts 1 to 699 that 东方 received, which come to 122500.
    double odd = 0;
    for (int i = 1; i < 700; i += 2)
        odd += i;
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")).toDouble(), odd);

    // An empty result leaves no current row (-1) and a sum of 0, not NULL.
    ASSERT_TRUE(grid->setQuery(db(), select, {{QStringLiteral("k"), QStringLiteral("无人")}}));
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(grid->currentRow(), -1);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("金额")).toDouble(), 0);
}

TEST_F(DataGridTest, AColumnGrowsWhenItsSumNoLongerFits)
{
    addReceipt(QStringLiteral("东方"), 1);
    // The first query lists only 东方, whose sum is 1.00, so the column is fitted narrow; the second
    // sums to 987,654,322.50, which needs a wider column.
    addReceipt(QStringLiteral("西方"), 987654321.5);
    grid->setColumns({textFooter("客户名称", "合计"), column("金额", GridColumn::Footer::Sum, "#,##0.00")});
    const QString select = QStringLiteral("SELECT 编号, 客户名称, 金额 FROM ywsk WHERE 客户名称 LIKE :k");
    ASSERT_TRUE(grid->setQuery(db(), select, {{QStringLiteral("k"), QStringLiteral("东方")}}, QStringLiteral("编号")));
    show();
    const int narrow = view()->columnWidth(1);
    ASSERT_TRUE(grid->setQuery(db(), select, {{QStringLiteral("k"), QStringLiteral("%")}}, QStringLiteral("编号")));
    const QString sum = grid->footer()->cellText(1);
    EXPECT_EQ(sum, QStringLiteral("987,654,322.50"));
    // The amount column must be at least as wide as the footer's own font needs for the new sum.
    EXPECT_GE(view()->columnWidth(1), grid->footer()->fontMetrics().horizontalAdvance(sum));
    EXPECT_GT(view()->columnWidth(1), narrow);
}

TEST_F(DataGridTest, ColumnsFittedToFewRowsGrowToTheRowsThatComeButKeepTheUsersWidths)
{
    grid->setColumns({textFooter("客户名称", "合计")});
    const QString select = QStringLiteral("SELECT 编号, 客户名称 FROM ywsk");
    ASSERT_TRUE(grid->setQuery(db(), select, {}, QStringLiteral("编号"), QStringLiteral("编号")));
    show();
    // The width fitted to an empty list, used as the baseline.
    const int empty = view()->columnWidth(0);
    const QString longName = QStringLiteral("金鼎装饰工程有限公司城南分公司");
    addReceipt(longName, 1);
    ASSERT_TRUE(grid->refresh());
    // After a refresh brings in a long name, the column grows to at least the view's font width of
    // that name.
    EXPECT_GE(view()->columnWidth(0), view()->fontMetrics().horizontalAdvance(longName));
    EXPECT_GT(view()->columnWidth(0), empty);

    // More rows than it was fitted to (an import, another workstation's new row): it grows, and
    // a shorter name never makes it narrower.
    const int one = view()->columnWidth(0);
    const QString longer = QStringLiteral("金鼎装饰工程有限公司城南分公司第二门市部");
    addReceipt(longer, 2);
    addReceipt(QStringLiteral("东方"), 3);
    ASSERT_TRUE(grid->refresh());
    EXPECT_GE(view()->columnWidth(0), view()->fontMetrics().horizontalAdvance(longer));
    EXPECT_GT(view()->columnWidth(0), one);

    // A width set from outside counts as the user's; later refreshes, even with a twice-as-long
    // name, leave it at 60.
    view()->setColumnWidth(0, 60);
    addReceipt(longName + longName, 4);
    ASSERT_TRUE(grid->refresh());
    EXPECT_EQ(view()->columnWidth(0), 60) << "a width the user set stays";
}

TEST_F(DataGridTest, DraggedWidthsComeBackInTheNextListOfTheSameNameButNeverCutASum)
{
    addReceipt(QStringLiteral("金鼎装饰工程有限公司"), 987654321.5);
    const QList<GridColumn> columns{textFooter("客户名称", "合计"), column("金额", GridColumn::Footer::Sum, "#,##0.00")};
    const QString select = QStringLiteral("SELECT 编号, 客户名称, 金额 FROM ywsk");
    // Widths are saved under this key; a later grid with the same key takes them back when its
    // data is opened.
    grid->setWidthsKey(QStringLiteral("TestForm/list"));
    grid->setColumns(columns);
    ASSERT_TRUE(grid->setQuery(db(), select, {}, QStringLiteral("编号"), QStringLiteral("编号")));
    show();
    const int fitted = view()->columnWidth(0);
    // Column 0 gets the fitted width plus 77, which must come back exactly; column 1 is dragged to
    // 20, too narrow for 987,654,321.50.
    view()->horizontalHeader()->resizeSection(0, fitted + 77); // as the user's drag does
    view()->horizontalHeader()->resizeSection(1, 20);          // narrower than the sum

    auto again = [&](const QString &key) {
        auto next = std::make_unique<DataGrid>(ui);
        next->resize(900, 400);
        next->setWidthsKey(key);
        next->setColumns(columns);
        EXPECT_TRUE(next->setQuery(db(), select, {}, QStringLiteral("编号"), QStringLiteral("编号")));
        next->show();
        return next;
    };
    auto next = again(QStringLiteral("TestForm/list"));
    EXPECT_EQ(next->view()->columnWidth(0), fitted + 77);
    const QString sum = next->footer()->cellText(1);
    EXPECT_GE(next->view()->columnWidth(1), next->footer()->fontMetrics().horizontalAdvance(sum)) << "a sum is never cut";
    // As the footer draws it: inside the cell's padding, at fractions of a pixel.
    EXPECT_EQ(next->footer()->fontMetrics().elidedText(sum, Qt::ElideRight, next->view()->columnWidth(1) - 8), sum);
    EXPECT_GE(next->view()->columnWidth(1),
              qCeil(QFontMetricsF(next->footer()->font()).horizontalAdvance(sum)) + 8);

    auto other = again(QStringLiteral("OtherForm/list"));
    // A different key finds no saved widths, so the column is fitted again.
    EXPECT_EQ(other->view()->columnWidth(0), fitted) << "another list keeps its own widths";
}

TEST_F(DataGridTest, FooterCellsStayUnderTheirColumns)
{
    addAccount(QStringLiteral("甲"), QStringLiteral("工行"), 1);
    QList<GridColumn> columns;
    // Six columns all carry a footer, and the last becomes a Sum, so there is a footer cell under
    // every column.
    for (const char *f : {"户名", "帐号", "卡号", "开户银行", "银行地址", "存款"})
        columns << column(f, GridColumn::Footer::Text);
    columns[5].footer = GridColumn::Footer::Sum;
    grid->setColumns(columns);
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl")));
    // Narrowing to 400 pixels makes the columns wider than the view, so the list can scroll
    // sideways.
    grid->resize(400, 300);
    show();
    QHeaderView *header = view()->horizontalHeader();
    // For every shown column, the footer cell must start at the same x as the header section in
    // grid coordinates and have the same width.
    auto expectAligned = [&](const char *when) {
        for (int c = 0; c < 6; ++c) {
            if (header->isSectionHidden(c))
                continue;
            const int titleX =
                header->viewport()->mapTo(grid.get(), QPoint(header->sectionViewportPosition(c), 0)).x();
            const QRect footerCell = grid->footer()->cellRect(c);
            EXPECT_EQ(grid->footer()->mapTo(grid.get(), footerCell.topLeft()).x(), titleX)
                << when << " column " << c;
            EXPECT_EQ(footerCell.width(), header->sectionSize(c)) << when << " column " << c;
        }
    };
    expectAligned("at first");
    header->resizeSection(1, 180);
    expectAligned("after a resize");
    header->moveSection(5, 0);
    expectAligned("after a move");
    QScrollBar *bar = view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the columns must be wider than the grid";
    bar->setValue(bar->maximum());
    expectAligned("scrolled to the right");
    // Hides 卡号, logical column 2; its footer cell must become empty rather than keep a stale
    // rectangle.
    grid->setColumnVisible(QStringLiteral("卡号"), false);
    expectAligned("with a column hidden");
    EXPECT_TRUE(grid->footer()->cellRect(2).isEmpty());
}

// ---- ticks

TEST_F(DataGridTest, TickIsStoredWhenTheRowIsWritten)
{
    addReceipt(QStringLiteral("东方"), 10);
    addReceipt(QStringLiteral("西方"), 20);
    GridColumn tick = column("选择");
    tick.checkBox = true;
    grid->setColumns({tick, column("客户名称"), column("金额")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("ywsk"), {}, {}, QStringLiteral("客户名称")));
    show();
    // Builds the query with arg on fixed customer names only; the lambda reads the stored tick as
    // a bool.
    auto storedTick = [&](const char *customer) {
        return stored(QStringLiteral("SELECT 选择 FROM ywsk WHERE 客户名称 = '%1'")
                          .arg(QString::fromUtf8(customer)))
            .toBool();
    };

    // Sorted by 客户名称, row 0 is 东方 and row 1 is 西方.
    const QModelIndex first = cell(0, "选择");
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(first).center());
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid->value(0, QStringLiteral("选择")), QVariant(true));
    EXPECT_FALSE(storedTick("东方")) << "written only when the row is left";

    // Moving down leaves row 0, and leaving it writes the tick.
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(storedTick("东方"));

    // Space on the tick cell of the second row, then an explicit save.
    view()->setCurrentIndex(cell(1, "选择"));
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_TRUE(grid->hasPendingEdits());
    EXPECT_FALSE(storedTick("西方"));
    EXPECT_TRUE(grid->save());
    EXPECT_TRUE(storedTick("西方"));
    EXPECT_FALSE(grid->hasPendingEdits());

    // A click on a tick of another row toggles that row only, and writes nothing else.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(cell(0, "选择")).center());
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->value(0, QStringLiteral("选择")), QVariant(false));
    EXPECT_EQ(grid->value(1, QStringLiteral("选择")), QVariant(true));
}

TEST_F(DataGridTest, ReadOnlyGridTakesNoEditsNorTicks)
{
    addReceipt(QStringLiteral("东方"), 10);
    GridColumn tick = column("选择");
    tick.checkBox = true;
    grid->setColumns({tick, column("客户名称")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("ywsk")));
    // Read-only is set after the table is opened and must block clicks, Space and typing alike.
    grid->setReadOnly(true);
    show();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(cell(0, "选择")).center());
    QTest::keyClick(view(), Qt::Key_Space);
    view()->setCurrentIndex(cell(0, "客户名称"));
    QTest::keyClicks(view(), QStringLiteral("x"));
    // Typing a character opens no editor in a read-only grid.
    EXPECT_FALSE(openEditor<QLineEdit>());
    EXPECT_FALSE(grid->hasPendingEdits());
    EXPECT_EQ(grid->value(0, QStringLiteral("选择")), QVariant(false));

    // Clearing read-only lets the same Space toggle the tick again.
    grid->setReadOnly(false);
    view()->setCurrentIndex(cell(0, "选择"));
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(grid->value(0, QStringLiteral("选择")), QVariant(true));
}

// ---- sorting

TEST_F(DataGridTest, TitleClickSortsUpThenDownAndKeepsTheCurrentRow)
{
    // Receipts c, a, d, b get amounts 10, 20, 30, 40 in 编号 order, so the unsorted order is cadb.
    const QStringList names = {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d"),
                               QStringLiteral("b")};
    for (int i = 0; i < names.size(); ++i)
        addReceipt(names[i], (i + 1) * 10);
    grid->setColumns({column("客户名称"), column("金额")});
    ASSERT_TRUE(grid->setQuery(db(), QStringLiteral("SELECT 编号, 客户名称, 金额 FROM ywsk"), {},
                               QStringLiteral("编号"), QStringLiteral("编号")));
    show();
    auto order = [&] {
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            shown << grid->value(r, QStringLiteral("客户名称")).toString();
        return shown.join(QString());
    };
    EXPECT_EQ(order(), QStringLiteral("cadb"));
    ASSERT_TRUE(grid->setCurrentRow(2)); // "d"
    QHeaderView *header = view()->horizontalHeader();

    // The first click on a title sorts ascending and shows row 0, even though d was current
    // before.
    clickTitle(0);
    EXPECT_EQ(order(), QStringLiteral("abcd"));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(grid->currentRow(), 0) << "a sorted list shows its first rows";

    clickTitle(0);
    EXPECT_EQ(order(), QStringLiteral("dcba"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(grid->currentRow(), 0);

    // 金额 ascending gives 10, 20, 30, 40, which brings back cadb.
    clickTitle(1);
    EXPECT_EQ(order(), QStringLiteral("cadb")) << "another column starts ascending";
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(grid->currentRow(), 0);

    // Refresh keeps the sort and the row, and sees new rows.
    ASSERT_TRUE(grid->setCurrentRow(2)); // "d"
    // e has amount 5, the smallest, so under the 金额 sort it comes first; the current record must
    // stay d even though its row number moves.
    addReceipt(QStringLiteral("e"), 5);
    ASSERT_TRUE(grid->refresh());
    EXPECT_EQ(order(), QStringLiteral("ecadb"));
    EXPECT_EQ(grid->currentRecord().value(QStringLiteral("客户名称")).toString(), QStringLiteral("d"));
}

TEST_F(DataGridTest, SortingAnEditableListWritesItsEditsFirst)
{
    addAccount(QStringLiteral("乙"), QStringLiteral("B"), 2);
    addAccount(QStringLiteral("甲"), QStringLiteral("A"), 1);
    grid->setColumns({column("开户银行"), column("存款")});
    // Ordered by 存款, row 0 is 甲 with bank A, and 乙 with B follows.
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl"), {}, {}, QStringLiteral("存款")));
    show();
    EXPECT_EQ(grid->value(0, QStringLiteral("开户银行")), QVariant(QStringLiteral("A")));
    grid->setCurrentRow(0);
    typeIntoCell(0, "开户银行", QStringLiteral("Z"));
    // Sorting by 开户银行 writes Z first, so the sort sees B before Z, and 甲 stays current at its new
    // row.
    clickTitle(0);
    EXPECT_EQ(stored(QStringLiteral("SELECT 开户银行 FROM yxzl WHERE 户名 = '甲'")),
              QVariant(QStringLiteral("Z")));
    EXPECT_EQ(grid->value(0, QStringLiteral("开户银行")), QVariant(QStringLiteral("B")));
    EXPECT_EQ(grid->currentRecord().value(QStringLiteral("户名")), QVariant(QStringLiteral("甲")));
}

// ---- Enter

TEST_F(DataGridTest, EnterMovesToTheNextEditableColumnAndWrapsInTheRow)
{
    addAccount(QStringLiteral("甲"), QStringLiteral("工行"), 1);
    addAccount(QStringLiteral("乙"), QStringLiteral("农行"), 2);
    GridColumn hidden = column("卡号");
    hidden.visible = false;
    GridColumn locked = column("银行地址");
    locked.readOnly = true;
    // 卡号 is hidden and 银行地址 is read-only; with 户名 DESC, 甲 comes before 乙.
    grid->setColumns({column("户名"), hidden, locked, column("开户银行"), column("存款")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl"), {}, {}, QStringLiteral("户名 DESC")));
    show();
    view()->setCurrentIndex(cell(0, "户名"));
    // Reports the current field and row together, for example 开户银行0.
    auto at = [&] {
        return allFields().value(view()->currentIndex().column()) + QString::number(grid->currentRow());
    };

    // From 户名, Enter skips the hidden 卡号 and the read-only 银行地址 and lands on 开户银行.
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("开户银行0"));
    // The keypad Enter behaves like Return.
    QTest::keyClick(view(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(at(), QStringLiteral("存款0"));
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("户名0")) << "from the last column back to the first of the same row";

    // Enter in an editor keeps the text and moves on.
    typeIntoCell(0, "存款", QStringLiteral("7"));
    EXPECT_EQ(at(), QStringLiteral("户名0"));
    EXPECT_DOUBLE_EQ(grid->value(0, QStringLiteral("存款")).toDouble(), 7);

    // With next-row mode on, Enter on the last editable column goes to the first column of the
    // next row, which leaves the row and writes it.
    grid->setEnterMovesToNextRow(true);
    view()->setCurrentIndex(cell(0, "存款"));
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("户名1"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT 存款 FROM yxzl WHERE 户名 = '甲'")).toDouble(), 7)
        << "leaving the row wrote it";
    view()->setCurrentIndex(cell(1, "存款"));
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("户名1")) << "the last row wraps in itself";

    // In a read-only list Enter walks the shown columns.
    grid->setReadOnly(true);
    view()->setCurrentIndex(cell(0, "户名"));
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("银行地址0"));
}

// ---- failed writes

TEST_F(DataGridTest, FailedWriteShowsTheDatabaseMessageAndKeepsTheRowInEdit)
{
    for (const char *number : {"A001", "A002"})
        OrderBuilder(db()).number(number).customer("东方").insert();
    grid->setColumns({column("送货单号"), column("客户名称")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("shd"), {}, {}, QStringLiteral("送货单号")));
    show();
    int written = 0;
    // Counts rowWritten signals to confirm that no failed write is reported as written.
    QObject::connect(grid.get(), &DataGrid::rowWritten, [&written] { ++written; });

    // Row 1 is A002; writing A001 into it breaks the unique 送货单号 when the cursor moves up.
    typeIntoCell(1, "送货单号", QStringLiteral("A001"));
    QTest::keyClick(view(), Qt::Key_Up);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("信息"));
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("UNIQUE"))) << ui.lastMessage().toStdString();
    EXPECT_EQ(grid->currentRow(), 1) << "the cursor stays on the row";
    EXPECT_TRUE(grid->hasPendingEdits());
    EXPECT_EQ(grid->value(1, QStringLiteral("送货单号")), QVariant(QStringLiteral("A001")));
    // A vertical header of * marks the row that still holds an unwritten edit.
    EXPECT_EQ(view()->model()->headerData(1, Qt::Vertical), QVariant(QStringLiteral("*")));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = 'A002'")).toInt(), 1);

    // A click on another row and a save are refused the same way.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      view()->visualRect(cell(0, "客户名称")).center());
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_FALSE(grid->setCurrentRow(0));
    EXPECT_FALSE(grid->save());
    EXPECT_FALSE(grid->refresh());
    // The first refusal plus one each for the click, setCurrentRow, save and refresh makes 5
    // messages.
    EXPECT_EQ(ui.messages.size(), 5);
    EXPECT_EQ(written, 0);

    typeIntoCell(1, "送货单号", QStringLiteral("A003"));
    EXPECT_TRUE(grid->save());
    EXPECT_EQ(written, 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 送货单号 = 'A003'")).toInt(), 1);
    // After the write succeeds the * mark is cleared to empty text.
    EXPECT_EQ(view()->model()->headerData(1, Qt::Vertical), QVariant(QString()));
}

TEST_F(DataGridTest, EscapeDropsTheRowsEditsAndDiscardEditsDropsAll)
{
    addAccount(QStringLiteral("甲"), QStringLiteral("工行"), 1);
    grid->setColumns({column("户名"), column("存款", GridColumn::Footer::Sum)});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl")));
    show();
    // Sends Escape straight to the view and returns whether it was accepted, which tells whether
    // the grid used the key.
    auto escape = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &key);
        return key.isAccepted();
    };
    typeIntoCell(0, "存款", QStringLiteral("9"));
    // Escape drops the row's pending 9, so the value and footer go back to 1.
    EXPECT_TRUE(escape());
    EXPECT_FALSE(grid->hasPendingEdits());
    EXPECT_FALSE(escape()) << "with nothing to drop, Escape is left to the window";
    EXPECT_DOUBLE_EQ(grid->value(0, QStringLiteral("存款")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 1);

    // appendRow returns the new row's index and fills in the given fields.
    EXPECT_EQ(grid->appendRow({{QStringLiteral("户名"), QStringLiteral("新")}}), 1);
    EXPECT_EQ(grid->value(1, QStringLiteral("户名")), QVariant(QStringLiteral("新")));
    grid->setValue(1, QStringLiteral("存款"), 3);
    grid->setValue(0, QStringLiteral("存款"), 5);
    // The new row's 3 plus the changed 5 gives 8; discardEdits then removes the unsaved row and
    // restores row 0 to 1.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("存款")).toDouble(), 8);
    grid->discardEdits();
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_DOUBLE_EQ(grid->value(0, QStringLiteral("存款")).toDouble(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM yxzl")).toInt(), 1);
}

TEST_F(DataGridTest, EscapeCancelsTheCellThenAsksBeforeDroppingATypedNewRow)
{
    grid->setColumns({column("户名"), column("存款", GridColumn::Footer::Sum)});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl")));
    show();
    auto escape = [&](QWidget *target) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &key);
        return key.isAccepted();
    };
    // A blank new row goes without a question.
    ASSERT_EQ(grid->appendRow(), 0);
    EXPECT_TRUE(escape(view()));
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(ui.questions.isEmpty());

    ASSERT_EQ(grid->appendRow(), 0);
    typeIntoCell(0, "户名", QStringLiteral("工行"));
    // In a cell editor Esc only cancels what is typed in that cell.
    view()->setCurrentIndex(cell(0, "存款"));
    view()->edit(cell(0, "存款"));
    auto *edit = openEditor<QLineEdit>();
    ASSERT_TRUE(edit);
    edit->setText(QStringLiteral("12"));
    // Escape inside the editor closes only the editor; the 12 is never written into the row, and
    // the row is kept.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_FALSE(grid->value(0, QStringLiteral("存款")).toDouble() == 12);
    EXPECT_TRUE(ui.questions.isEmpty());

    // The next Esc asks; No keeps the row, Yes drops it.
    ui.answers.enqueue(false);
    EXPECT_TRUE(escape(view()));
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(grid->value(0, QStringLiteral("户名")), QVariant(QStringLiteral("工行")));
    ui.answers.enqueue(true);
    EXPECT_TRUE(escape(view()));
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM yxzl")).toInt(), 0);
}

TEST_F(DataGridTest, InvalidNumberOrDateIsRefusedWithAMessage)
{
    db().exec(QStringLiteral("INSERT INTO ygzl (员工姓名, 入职日期) VALUES ('甲', :d)"),
              {{QStringLiteral("d"), QDate(2024, 3, 1)}});
    grid->setColumns({column("员工姓名"), column("入职日期")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("ygzl")));
    show();
    EXPECT_EQ(grid->value(0, QStringLiteral("入职日期")), QVariant(QDate(2024, 3, 1)));
    // An impossible date is refused, with a message that quotes the text, and the stored
    // 2024-03-01 is kept.
    typeIntoCell(0, "入职日期", QStringLiteral("2024-13-45"));
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("2024-13-45")));
    EXPECT_EQ(grid->value(0, QStringLiteral("入职日期")), QVariant(QDate(2024, 3, 1)));
    typeIntoCell(0, "入职日期", QStringLiteral("2025-02-03"));
    EXPECT_TRUE(grid->save());
    // Only the first ten characters, the date part, are compared.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 入职日期 FROM ygzl")).toString().left(10),
              QStringLiteral("2025-02-03"));
}

TEST_F(DataGridTest, ANumberOutsideItsFieldsRangeIsRefusedWithTheRange)
{
    addAccount(QStringLiteral("甲"), QStringLiteral("工行"), 1);
    GridColumn deposit = column("存款");
    // The column title 存款额 is the name the range messages quote.
    deposit.title = QStringLiteral("存款额");
    grid->setColumns({column("户名"), deposit});
    // The range 0 to 100 includes both ends: 100 is accepted below, while 100.5, 150 and -1 are
    // refused.
    grid->setRange(QStringLiteral("存款"), 0, 100);
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl")));
    show();
    struct Case
    {
        const char *typed;
        const char *message;
    };
    // Digits past what a double holds make infinity, which is no number.
    const std::string tooMany(400, '9');
    const Case refused[] = {
        {"150", "“150”超出范围：存款额只能在 0 到 100 之间。"},
        {"-1", "“-1”超出范围：存款额只能在 0 到 100 之间。"},
        {tooMany.c_str(), nullptr},
    };
    for (const Case &c : refused) {
        typeIntoCell(0, "存款", QString::fromUtf8(c.typed));
        QCoreApplication::processEvents();
        if (c.message)
            EXPECT_EQ(ui.lastMessage().toStdString(), c.message);
        else
            EXPECT_TRUE(ui.lastMessage().endsWith(QStringLiteral("”不是有效的数字。"))) << ui.lastMessage().toStdString();
        EXPECT_DOUBLE_EQ(grid->value(0, QStringLiteral("存款")).toDouble(), 1) << c.typed;
    }
    // One message for each of the three refused entries.
    EXPECT_EQ(ui.messages.size(), 3);
    EXPECT_FALSE(grid->setValue(0, QStringLiteral("存款"), 100.5));
    EXPECT_FALSE(grid->hasPendingEdits());
    typeIntoCell(0, "存款", QStringLiteral("100"));
    EXPECT_TRUE(grid->save());
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT 存款 FROM yxzl")).toDouble(), 100);
}

// Another workstation holds the write lock: the write fails with what to do, and what was
// typed stays on screen until it goes through.
TEST_F(DataGridTest, ALockedDatabaseKeepsTheEditsOnScreen)
{
    addAccount(QStringLiteral("甲"), QStringLiteral("工行"), 1);
    grid->setColumns({column("户名"), column("存款")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl")));
    show();
    // A 50 ms busy timeout makes the locked save fail quickly instead of waiting.
    db().exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    auto other = m_test->reopen();
    // BEGIN IMMEDIATE on a second connection takes the write lock, so the grid's write is refused
    // while that transaction is open.
    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
    typeIntoCell(0, "存款", QStringLiteral("9"));
    EXPECT_FALSE(grid->save());
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("另一台电脑正在保存数据，数据库暂时被占用，这次没有保存。\n请稍等片刻再试一次。"));
    EXPECT_TRUE(grid->hasPendingEdits());
    EXPECT_DOUBLE_EQ(grid->value(0, QStringLiteral("存款")).toDouble(), 9);
    // Once the other connection rolls back, the same pending edit saves.
    other->exec(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(grid->save());
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT 存款 FROM yxzl")).toDouble(), 9);
}

TEST_F(DataGridTest, DayPickedInACellIsTakenAtOnce)
{
    const ChineseLocale locale;
    db().exec(QStringLiteral("INSERT INTO ygzl (员工姓名) VALUES ('甲')"));
    grid->setColumns({column("员工姓名"), column("入职日期")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("ygzl")));
    show();
    view()->setCurrentIndex(cell(0, "入职日期"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view()->edit(cell(0, "入职日期"));
    // The date column opens a DateBox editor, whose button shows a calendar popup.
    auto *box = openEditor<DateBox>();
    ASSERT_TRUE(box);
    QTest::mouseClick(box->button(), Qt::LeftButton);
    ASSERT_TRUE(box->calendar()->isVisible());
    box->calendar()->setSelectedDate(QDate(2026, 12, 12));
    // Return in the calendar's table takes the selected day, and the grid holds it at once as a
    // QDate, without a separate commit.
    QTest::keyClick(box->calendar()->findChild<QTableView *>(), Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("2026/12/12"));
    EXPECT_EQ(grid->value(0, QStringLiteral("入职日期")), QVariant(QDate(2026, 12, 12)));
    EXPECT_TRUE(grid->save());
    // The date is stored as plain 2026-12-12 text, with no time part.
    EXPECT_EQ(stored(QStringLiteral("SELECT 入职日期 FROM ygzl")).toString(), QStringLiteral("2026-12-12"));
}

// ---- rows

TEST_F(DataGridTest, AppendedRowIsInsertedWithItsKeyAndDeletedAtOnce)
{
    grid->setColumns({column("户名"), column("开户银行"), column("存款")});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("yxzl")));
    show();
    EXPECT_EQ(grid->currentRow(), -1);

    // Appending to an empty list gives row 0 and puts the cursor on the first column.
    EXPECT_EQ(grid->appendRow(), 0);
    EXPECT_EQ(allFields().value(view()->currentIndex().column()), QStringLiteral("户名"));
    EXPECT_EQ(grid->appendRow(), 0) << "a blank new row is not appended twice";
    typeIntoCell(0, "户名", QStringLiteral("新户"));
    // Appending again leaves the typed row, which writes it, so the new row is 1 and the table
    // holds one row.
    EXPECT_EQ(grid->appendRow(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM yxzl")).toInt(), 1)
        << "leaving the first row wrote it";
    // The generated rid is read back into the grid after the insert.
    const QVariant key = grid->value(0, QStringLiteral("rid"));
    EXPECT_FALSE(key.isNull());
    EXPECT_EQ(stored(QStringLiteral("SELECT 户名 FROM yxzl WHERE rid = %1").arg(key.toInt())),
              QVariant(QStringLiteral("新户")));

    // The second new row is left blank: it goes when the cursor leaves it, and save writes nothing.
    QTest::keyClick(view(), Qt::Key_Up);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->save());
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM yxzl")).toInt(), 1);

    // Deleting a stored row removes it from the table at once; with no rows left, a second delete
    // returns false.
    EXPECT_TRUE(grid->deleteCurrentRow());
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM yxzl")).toInt(), 0);
    EXPECT_FALSE(grid->deleteCurrentRow());
}

TEST_F(DataGridTest, CurrentRowSignalFollowsMovesAndReloads)
{
    for (const char *h : {"甲", "乙", "丙"})
        addAccount(QString::fromUtf8(h), QString(), 0);
    QList<int> rows;
    QObject::connect(grid.get(), &DataGrid::currentRowChanged, [&rows](int row) { rows << row; });
    ASSERT_TRUE(
        grid->setQuery(db(), QStringLiteral("SELECT rid, 户名 FROM yxzl"), {}, QStringLiteral("rid")));
    show();
    // Loading emits row 0; Down emits 1, setCurrentRow emits 2, and an empty result emits -1.
    EXPECT_EQ(rows, QList<int>({0}));
    QTest::keyClick(view(), Qt::Key_Down);
    grid->setCurrentRow(2);
    ASSERT_TRUE(grid->setQuery(db(), QStringLiteral("SELECT rid, 户名 FROM yxzl WHERE 1 = 0")));
    EXPECT_EQ(rows, QList<int>({0, 1, 2, -1}));
    EXPECT_TRUE(grid->visibleFields() == QStringList({QStringLiteral("rid"), QStringLiteral("户名")}))
        << "without columns every field is shown";
}

TEST_F(DataGridTest, BadQueryShowsTheMessageAndLeavesAnEmptyList)
{
    // The failed query shows the database's message, which names the unknown field, and leaves
    // zero rows.
    EXPECT_FALSE(grid->setQuery(db(), QStringLiteral("SELECT nosuch FROM yxzl")));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("信息"));
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("nosuch")));
    EXPECT_EQ(grid->rowCount(), 0);
    // An unknown table fails the same way and adds a second message.
    EXPECT_FALSE(grid->setTable(db(), QStringLiteral("nosuchtable")));
    EXPECT_EQ(ui.messages.size(), 2);
}

// ---- colours

TEST_F(DataGridTest, RowRuleBeatsColumnColourWhichBeatsAlternateRows)
{
    addReceipt(QStringLiteral("a"), 1, QStringLiteral("已核销"));
    addReceipt(QStringLiteral("b"), 2);
    addReceipt(QStringLiteral("c"), 3);
    GridColumn yellow = column("金额");
    yellow.color = QColor(255, 255, 0);
    grid->setColumns({column("客户名称"), yellow});
    ASSERT_TRUE(grid->setQuery(db(), QStringLiteral("SELECT 编号, 客户名称, 金额, 状态 FROM ywsk"), {},
                               QStringLiteral("编号")));
    grid->setAlternateRowColor(DataGrid::moneyGreen());
    grid->setRowColor([](const QSqlRecord &row) -> std::optional<QColor> {
        if (row.value(QStringLiteral("状态")) == QStringLiteral("已核销"))
            return QColor(128, 128, 128);
        return std::nullopt;
    });
    // Reads the background a cell's model gives, or an invalid colour when none is set.
    auto background = [&](int row, int col) {
        const QVariant brush = view()->model()->index(row, col).data(Qt::BackgroundRole);
        return brush.isValid() ? brush.value<QBrush>().color() : QColor();
    };
    const QColor none;
    // Row 0 matches the 已核销 rule, whose grey covers both columns, including the yellow one.
    EXPECT_EQ(background(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(background(0, 1), QColor(128, 128, 128));
    // Row 1 is an alternate row: its plain cell takes the alternate colour, while its 金额 cell
    // keeps the column's yellow.
    EXPECT_EQ(background(1, 0), QColor(192, 220, 192)) << "the second row";
    EXPECT_EQ(background(1, 1), QColor(255, 255, 0));
    EXPECT_EQ(background(2, 0), none);
    // The column colour also tints that column's header.
    EXPECT_EQ(view()->model()->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 255, 0));
}

TEST_F(DataGridTest, CellsShowFormattedTextAndHandOutStoredValues)
{
    ReceiptBuilder(db()).date(QDateTime(QDate(2026, 12, 12), QTime(0, 0))).customer("东方").amount(1234.5).insert();
    const ChineseLocale locale;
    grid->setColumns({column("日期"), column("金额", GridColumn::Footer::None, ",#.00")});
    ASSERT_TRUE(grid->setQuery(db(), QStringLiteral("SELECT 日期, 金额 FROM ywsk")));
    const QModelIndex day = view()->model()->index(0, 0);
    const QModelIndex amount = view()->model()->index(0, 1);
    // The display role gives formatted text, while the edit and user roles hand out the stored
    // date and number; numbers are right-aligned.
    EXPECT_EQ(day.data().toString(), QStringLiteral("2026/12/12"));
    EXPECT_EQ(day.data(Qt::EditRole).toDateTime().date(), QDate(2026, 12, 12));
    EXPECT_EQ(amount.data().toString(), QStringLiteral("1,234.50"));
    EXPECT_DOUBLE_EQ(amount.data(Qt::UserRole).toDouble(), 1234.5);
    EXPECT_EQ(amount.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

// ---- pick lists

TEST_F(DataGridTest, FixedPickListOffersOnlyItsValues)
{
    db().exec(QStringLiteral("INSERT INTO ygzl (员工姓名, 性别) VALUES ('甲', '男')"));
    GridColumn sex = column("性别");
    sex.pickList = {QStringLiteral("男"), QStringLiteral("女")};
    // A fixed list gives a non-editable combo holding only its values, with the cell's current
    // value selected.
    sex.fixedList = true;
    GridColumn dept = column("部门");
    dept.pickList = {QStringLiteral("车间")};
    grid->setColumns({column("员工姓名"), sex, dept});
    ASSERT_TRUE(grid->setTable(db(), QStringLiteral("ygzl")));
    show();

    view()->setCurrentIndex(cell(0, "性别"));
    view()->edit(cell(0, "性别"));
    auto *combo = openEditor<QComboBox>();
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("男"));
    combo->setCurrentIndex(1);
    // Return takes the choice and moves on to the next editable column, 部门.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(grid->value(0, QStringLiteral("性别")), QVariant(QStringLiteral("女")));
    EXPECT_EQ(allFields().value(view()->currentIndex().column()), QStringLiteral("部门"));

    // setPickList replaces 部门's list; the cell is not fixed, so the combo can be edited and
    // accepts text outside the list.
    grid->setPickList(QStringLiteral("部门"), {QStringLiteral("设计部"), QStringLiteral("安装部")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view()->edit(cell(0, "部门"));
    combo = openEditor<QComboBox>();
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->itemText(1), QStringLiteral("安装部"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("后勤"));
    combo->lineEdit()->selectAll();
    QCoreApplication::sendEvent(combo->lineEdit(), &commit);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(grid->value(0, QStringLiteral("部门")), QVariant(QStringLiteral("后勤"))) << "free typing";
}

// ---- export access

TEST_F(DataGridTest, ForEachRowReadsEveryRowInTheGridsOrderWithoutTheView)
{
    {
        Transaction t(db());
        for (int i = 0; i < 600; ++i)
            addReceipt(QStringLiteral("客户%1").arg(i, 3, 10, QLatin1Char('0')), i);
        t.commit();
    }
    GridColumn hidden = column("金额");
    hidden.visible = false;
    GridColumn titled = column("客户名称");
    titled.title = QStringLiteral("客 户");
    grid->setColumns({column("编号"), titled, hidden});
    ASSERT_TRUE(grid->setQuery(db(), QStringLiteral("SELECT 编号, 客户名称, 金额 FROM ywsk"), {},
                               QStringLiteral("客户名称 DESC"), QStringLiteral("编号")));
    // Moving the 客户名称 section first changes visibleFields, which follows the visual order and
    // leaves out the hidden 金额.
    view()->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(grid->visibleFields(), QStringList({QStringLiteral("客户名称"), QStringLiteral("编号")}));
    EXPECT_EQ(grid->title(QStringLiteral("客户名称")), QStringLiteral("客 户"));
    EXPECT_EQ(grid->title(QStringLiteral("编号")), QStringLiteral("编号"));

    QStringList names;
    double amounts = 0;
    ASSERT_TRUE(grid->forEachRow([&](const QSqlRecord &row) {
        names << row.value(QStringLiteral("客户名称")).toString();
        // Records carry hidden fields too, so 金额 adds up to 0 + 1 + … + 599 = 179700.
        amounts += row.value(QStringLiteral("金额")).toDouble();
        return true;
    }));
    ASSERT_EQ(names.size(), 600);
    EXPECT_EQ(names.first(), QStringLiteral("客户599"));
    EXPECT_EQ(names.last(), QStringLiteral("客户000"));
    EXPECT_DOUBLE_EQ(amounts, 599.0 * 600 / 2);
    // The read does not fill the view's pages, so loaded rows stay within one page.
    EXPECT_LE(grid->loadedRowCount(), 256);

    int seen = 0;
    // The callback returns false on its tenth call, and forEachRow stops there.
    grid->forEachRow([&seen](const QSqlRecord &) { return ++seen < 10; });
    EXPECT_EQ(seen, 10);
}

} // namespace
