/*
 * Exercises OrderEntryWindow (业务接单). The customer tree chooses a customer, and that customer's
 * header fields and working item list fill the window. Line edits recompute amounts and both
 * totals. The later button saves the list as an 未打印 order, and the print button previews the
 * stored contract layout and then saves the order as 已打印. Tests cover validation, the credit-limit
 * question and numbers taken by other workstations. The second tab, OrderRecordsPage, is tested
 * for following the tree, reprinting and copying. The fixture fixes the clock on 2026-03-09, so
 * the first proposed number is 2026030001.
 */
#include "orders/orderentrywindow.h"

#include "app/mainwindow.h"
#include "db/database.h"
#include "orders/customertreepanel.h"
#include "orders/formatchooserdialog.h"
#include "orders/orderrecordspage.h"
#include "orders/ordersave.h"
#include "reports/report.h"
#include "reports/storedformats.h"
#include "support/builders.h"
#include "support/guitest.h"
#include "support/modal.h"
#include "ui/datagrid.h"
#include "ui/datebox.h"
#include "ui/pickbox.h"
#include "ui/smartsearch.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

const QDate kToday(2026, 3, 9);

class OrderIntakeWindow : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Every date the window proposes comes from this fixed clock.
        ctx->setClock([] { return QDateTime(kToday, QTime(10, 30)); });
    }

    // An empty salesman is stored as NULL; the builder's insert result is returned and is used by
    // the tests as the customer's psid.
    int addCustomer(const QString &name, const QString &salesman = QStringLiteral("张三"))
    {
        return CustomerBuilder(db())
            .name(name)
            .salesman(salesman.isEmpty() ? QVariant() : QVariant(salesman))
            .set("送货地址", "人民路8号")
            .insert();
    }

    // The amount is quantity × price, or NULL when the quantity is NULL, matching a line with
    // nothing to make.
    void addItem(const QString &customer, const QString &item, const QVariant &quantity, double price)
    {
        WorkingItemBuilder(db())
            .customer(customer)
            .name(item)
            .quantity(quantity)
            .price(price)
            .amount(quantity.isNull() ? QVariant() : QVariant(quantity.toDouble() * price))
            .insert();
    }

    std::unique_ptr<OrderEntryWindow> open()
    {
        auto form = std::make_unique<OrderEntryWindow>(*ctx);
        form->show();
        return form;
    }

    // A row typed in through the grid's pop-up menu: name, quantity and price.
    int typeItem(OrderEntryWindow &form, const QString &item, double quantity, double price)
    {
        form.addAction()->trigger();
        DataGrid *grid = form.hgrid();
        const int row = grid->currentRow();
        EXPECT_TRUE(grid->setValue(row, QStringLiteral("名称"), item));
        EXPECT_TRUE(grid->setValue(row, QStringLiteral("数量"), quantity));
        EXPECT_TRUE(grid->setValue(row, QStringLiteral("售价"), price));
        return row;
    }

    // Converts whatever scalar the query returns into an int, so it is not limited to count(*)
    // queries.
    int count(const QString &sql, const QVariantMap &params = {})
    {
        return db().scalar(sql, params).toInt();
    }

    void setContractLayout(bool present)
    {
        // Any existing 制作合同 row is removed first, so at most one layout exists; present = false
        // leaves none at all.
        db().exec(QStringLiteral("DELETE FROM bbmc WHERE 报表名称 = :n"), {{QStringLiteral("n"), QStringLiteral("制作合同")}});
        if (!present)
            return;
        // The text objects shdno, shrq, jhrq, kdr and dxje are what the print tests read back
        // after the window fills them; the data band lists the dataset sdbst.
        const QByteArray layout = R"(<report name="制作合同"><page width="210" height="140"/>
            <band kind="reportTitle" height="40">
              <text name="shdno" x="0" y="0" width="90" height="8"/>
              <text name="shrq" x="100" y="0" width="90" height="8"/>
              <text name="jhrq" x="0" y="10" width="90" height="8"/>
              <text name="kdr" x="100" y="10" width="90" height="8"/>
              <text name="dxje" x="0" y="20" width="190" height="8"/>
            </band>
            <band kind="data" height="8" dataset="sdbst">
              <text x="0" y="0" width="90" height="8">[sdbst.名称]</text>
            </band></report>)";
        db().exec(QStringLiteral("INSERT INTO bbmc (报表名称, bc) VALUES (:n, :bc)"),
                  {{QStringLiteral("n"), QStringLiteral("制作合同")}, {QStringLiteral("bc"), layout}});
    }
};

double num(const QVariant &v)
{
    return v.toDouble();
}

TEST_F(OrderIntakeWindow, ShowsTheFirstCustomerWithTheProposedNumberAndToday)
{
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("业务接单"));
    EXPECT_EQ(form->tabs()->tabText(0), QStringLiteral("客户制作项目清单"));
    EXPECT_EQ(form->tabs()->tabText(1), QStringLiteral("客户业务记录"));
    EXPECT_EQ(form->customerField(QStringLiteral("客户名称"))->text(), QStringLiteral("华联超市"));
    EXPECT_EQ(form->customerField(QStringLiteral("送货地址"))->text(), QStringLiteral("人民路8号"));
    EXPECT_TRUE(form->customerField(QStringLiteral("客户名称"))->isReadOnly());
    EXPECT_FALSE(form->customerField(QStringLiteral("送货地址"))->isReadOnly());
    // The proposed number follows from the clock: the first order of March 2026.
    EXPECT_EQ(form->orderNumberBox()->text(), QStringLiteral("2026030001"));
    EXPECT_TRUE(form->orderNumberBox()->isReadOnly());
    EXPECT_EQ(form->orderDateBox()->text(), QStringLiteral("2026年03月09日"));
    EXPECT_TRUE(form->deliveryDateBox()->text().isEmpty());
    // Picking a date rewrites the date text as yyyy年MM月dd日.
    form->orderDatePicker()->setDate(QDate(2026, 12, 1));
    EXPECT_EQ(form->orderDateBox()->text(), QStringLiteral("2026年12月01日"));
    // An empty list shows 0.00 and the zero amount in words.
    EXPECT_EQ(form->amountInFigures()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(form->amountInWords()->text(), QStringLiteral("人民币零圆整"));
    EXPECT_EQ(form->findChild<DataGrid *>(QStringLiteral("hgrid")), form->hgrid());
    EXPECT_EQ(form->hgrid()->visibleFields(),
              (QStringList{QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("内容"),
                           QStringLiteral("规格型号"), QStringLiteral("要求"), QStringLiteral("数量"),
                           QStringLiteral("单位"), QStringLiteral("售价"), QStringLiteral("金额"),
                           QStringLiteral("备注")}));
    // Titles can differ from field names: 售价 is titled 单价 and 商品编号 is titled 物料编号.
    EXPECT_EQ(form->hgrid()->title(QStringLiteral("售价")), QStringLiteral("单价"));
    EXPECT_EQ(form->hgrid()->title(QStringLiteral("商品编号")), QStringLiteral("物料编号"));
    EXPECT_EQ(form->hgrid()->footerValue(QStringLiteral("规格型号")).toString(), QStringLiteral("合计："));

    // The order records are the second tab, and the window can open on it.
    form->showPage(1);
    // showPage(1) switches the tab widget to the records page.
    EXPECT_EQ(form->tabs()->currentWidget(), form->findChild<OrderRecordsPage *>());
    EXPECT_EQ(form->tabs()->tabText(1), QStringLiteral("客户业务记录"));
}

TEST_F(OrderIntakeWindow, HeaderEditsAreStoredWithTheCustomerAndPickListsOfferUsedValues)
{
    const int psid = addCustomer(QStringLiteral("华联超市"));
    addCustomer(QStringLiteral("星光广场"));
    OrderBuilder(db())
        .number("X1")
        .salesman("李四")
        .set("联系人", "王经理")
        .set("发货方式", "自提")
        .set("付款方式", "月结")
        .line("灯箱")
        .line("门头")
        .insert();
    OrderBuilder(db()).number("X2").salesman("张三").line("灯箱").insert();
    db().exec(QStringLiteral("INSERT INTO cldw (单位) VALUES ('块'), ('米')"));
    auto form = open();

    struct Case
    {
        const char *column;
        QStringList values;
    };
    const Case lists[] = {
        {"联系人", {QStringLiteral("王经理")}},
        {"业务员", {QStringLiteral("张三"), QStringLiteral("李四")}},
        {"发货方式", {QStringLiteral("自提")}},
        {"付款方式", {QStringLiteral("月结")}},
    };
    for (const Case &c : lists) {
        auto *pick = qobject_cast<PickBox *>(form->customerField(QString::fromUtf8(c.column)));
        ASSERT_NE(pick, nullptr) << c.column;
        EXPECT_EQ(pick->values(), c.values) << c.column;
    }
    QStringList names, units;
    for (const GridColumn &c : form->hgrid()->columns()) {
        if (c.field == QStringLiteral("名称"))
            names = c.pickList;
        if (c.field == QStringLiteral("单位"))
            units = c.pickList;
    }
    // Item names come from past order lines; 灯箱 appears on both orders but is offered once.
    EXPECT_EQ(names, (QStringList{QStringLiteral("灯箱"), QStringLiteral("门头")}));
    // The unit list holds the two cldw rows.
    EXPECT_EQ(units.size(), 2);

    // Leaving an edited field writes the customer's column at once.
    QLineEdit *phone = form->customerField(QStringLiteral("联系电话"));
    phone->setText(QStringLiteral("0571-1234"));
    // Emitting editingFinished writes the column to the customer's row at once.
    emit phone->editingFinished();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 联系电话 FROM cust WHERE psid = :id"), {{QStringLiteral("id"), psid}}).toString(),
              QStringLiteral("0571-1234"));
    // An edit left unfinished is kept when another customer is chosen.
    form->customerField(QStringLiteral("手机"))->setText(QStringLiteral("139"));
    form->customerTree()->find(QStringLiteral("星光"));
    EXPECT_EQ(form->customerField(QStringLiteral("客户名称"))->text(), QStringLiteral("星光广场"));
    // The fields now show the newly chosen customer, whose phone is empty.
    EXPECT_TRUE(form->customerField(QStringLiteral("联系电话"))->text().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 手机 FROM cust WHERE psid = :id"), {{QStringLiteral("id"), psid}}).toString(),
              QStringLiteral("139"));
}

TEST_F(OrderIntakeWindow, RecalculatesTheLineWhenItsNumbersChange)
{
    struct Case
    {
        const char *field;
        QVariant value;
        QVariant expectedPrice;
        QVariant expectedTax;
        double expectedAmount;
    };
    // Applied in order to one row that starts with 2 × 150.
    const Case steps[] = {
        {"数量", 2.0, 150.0, QVariant(), 300.0},
        {"折扣", 90.0, 150.0, QVariant(), 270.0},
        {"折扣", QVariant(), 150.0, QVariant(), 300.0},
        {"数量", 1.0, 150.0, QVariant(), 150.0},
        {"售价", 100.0, 100.0, QVariant(), 100.0},
        {"税率", 17.0, 100.0, 17.0, 117.0},
        {"含税单价", 234.0, 200.0, 34.0, 234.0},
        {"含税单价", 117.0, 100.0, 17.0, 117.0},
        {"税率", QVariant(), 100.0, QVariant(), 100.0},
        {"散数", 4.0, 100.0, QVariant(), 100.0},
        {"散数单价", 2.5, 100.0, QVariant(), 110.0},
    };
    const int psid = addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    DataGrid *grid = form->hgrid();
    const int row = typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    // The typed row takes the current customer's name and psid.
    EXPECT_EQ(grid->value(row, QStringLiteral("客户名称")).toString(), QStringLiteral("华联超市"));
    EXPECT_EQ(grid->value(row, QStringLiteral("psid")).toInt(), psid);
    for (const Case &step : steps) {
        SCOPED_TRACE(std::string(step.field) + " = " + step.value.toString().toStdString());
        ASSERT_TRUE(grid->setValue(row, QString::fromUtf8(step.field), step.value));
        EXPECT_DOUBLE_EQ(num(grid->value(row, QStringLiteral("售价"))), step.expectedPrice.toDouble());
        EXPECT_EQ(grid->value(row, QStringLiteral("税额")).isNull(), step.expectedTax.isNull());
        EXPECT_DOUBLE_EQ(num(grid->value(row, QStringLiteral("税额"))), step.expectedTax.toDouble());
        EXPECT_DOUBLE_EQ(num(grid->value(row, QStringLiteral("金额"))), step.expectedAmount);
        // The figure box shows the total with two decimals after every step.
        EXPECT_EQ(form->amountInFigures()->text(), QString::number(step.expectedAmount, 'f', 2));
    }
    EXPECT_EQ(form->amountInWords()->text(), QStringLiteral("人民币壹佰壹拾圆整"));
}

TEST_F(OrderIntakeWindow, ATypedQuantityRecalculatesAndTheTotalsFollowEveryRow)
{
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    DataGrid *grid = form->hgrid();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    // The second line starts with price 0, so its amount is 0 until the typed price arrives.
    const int second = typeItem(*form, QStringLiteral("灯箱"), 1, 0);
    QAbstractItemModel *model = grid->view()->model();
    int priceColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("单价"))
            priceColumn = c;
    ASSERT_GE(priceColumn, 0);
    // As the cell editor commits it.
    ASSERT_TRUE(model->setData(model->index(second, priceColumn), QStringLiteral("80.5")));
    EXPECT_DOUBLE_EQ(num(grid->value(second, QStringLiteral("金额"))), 80.5);
    // 2 × 150 + 1 × 80.5 = 380.50.
    EXPECT_EQ(form->amountInFigures()->text(), QStringLiteral("380.50"));
    EXPECT_EQ(form->amountInWords()->text(), QStringLiteral("人民币叁佰捌拾圆伍角整"));
}

TEST_F(OrderIntakeWindow, RefusesToSaveWhatIsMissing)
{
    // The customer has no salesman, so the salesman check can fail.
    const int psid = addCustomer(QStringLiteral("华联超市"), QString());
    auto form = open();
    // The row carries only a customer name and then a name, so its quantity is missing.
    form->hgrid()->appendRow({{QStringLiteral("客户名称"), QStringLiteral("华联超市")}});
    form->hgrid()->setValue(form->hgrid()->currentRow(), QStringLiteral("名称"), QStringLiteral("只有名称"));

    // The checks run in a fixed order: delivery date first, then salesman, then quantity; each
    // refusal moves the cursor to its field.
    form->laterButton()->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.last().text, QStringLiteral("交货日期不能为空!"));
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("信息"));
    EXPECT_EQ(ui.messages.last().icon, MessageIcon::Warning);
    // The cursor is put where the missing value goes.
    EXPECT_EQ(form->focusWidget(), form->deliveryDateBox());

    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    form->printButton()->click();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("业务员不能为空!"));
    EXPECT_EQ(form->focusWidget(), form->customerField(QStringLiteral("业务员")));

    // The salesman typed in the header becomes the customer's.
    form->customerField(QStringLiteral("业务员"))->setText(QStringLiteral("李四"));
    form->laterButton()->click();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("制作数量不能为零!"));
    EXPECT_TRUE(form->hgrid()->isAncestorOf(form->focusWidget()) || form->focusWidget() == form->hgrid());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 业务员 FROM cust WHERE psid = :id"), {{QStringLiteral("id"), psid}}).toString(),
              QStringLiteral("李四"));

    // A quantity of zero is refused just like a missing one.
    form->hgrid()->setValue(form->hgrid()->currentRow(), QStringLiteral("数量"), 0);
    form->laterButton()->click();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("制作数量不能为零!"));
    // Four refusals and nothing stored in shd or shdsp.
    EXPECT_EQ(ui.messages.size(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shdsp")), 0);
}

TEST_F(OrderIntakeWindow, SavingForLaterWritesTheOrderAndClearsTheList)
{
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    typeItem(*form, QStringLiteral("灯箱"), 3, 10);
    // A line with quantity 0 stays in the list but does not go into the order, so two lines are
    // stored.
    const int idle = typeItem(*form, QStringLiteral("展板"), 0, 99);
    form->hgrid()->setValue(idle, QStringLiteral("内容"), QStringLiteral("不在本单"));
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    const QString delivery = form->deliveryDateBox()->text();
    const QString first = form->orderNumberBox()->text();

    form->laterButton()->click();
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("制作单已经保存!"));
    SqlQuery q(db(), QStringLiteral("SELECT 送货单号, 客户名称, 状态, 总金额, 大写金额, 日期, 交货日期, 业务员, 录入人员 FROM shd"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), first);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("华联超市"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("未打印"));
    // 2 × 150 + 3 × 10 = 330.
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 330.0);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("人民币叁佰叁拾圆整"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("2026年03月09日"));
    EXPECT_EQ(q.value(6).toString(), delivery);
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("张三"));
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("A"));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shdsp WHERE 送货单号 = :n"), {{QStringLiteral("n"), first}}), 2);

    // The list stays for the next order, without quantities; the delivery date stays too.
    DataGrid *grid = form->hgrid();
    // All three rows stay, with quantity and amount cleared, ready for the next order.
    ASSERT_EQ(grid->rowCount(), 3);
    for (int row = 0; row < grid->rowCount(); ++row) {
        EXPECT_TRUE(grid->value(row, QStringLiteral("数量")).isNull());
        EXPECT_TRUE(grid->value(row, QStringLiteral("金额")).isNull());
    }
    EXPECT_EQ(form->amountInWords()->text(), QStringLiteral("人民币零圆整"));
    EXPECT_EQ(form->deliveryDateBox()->text(), delivery);

    // The next order gets the next number.
    EXPECT_EQ(form->orderNumberBox()->text(), QStringLiteral("2026030002"));
    // A quantity must be given again before the list can be saved as the next order.
    grid->setValue(0, QStringLiteral("数量"), 1);
    form->laterButton()->click();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 = :n"), {{QStringLiteral("n"), QStringLiteral("2026030002")}}),
              1);
    // Each saved order moves the proposed number on by one.
    EXPECT_EQ(form->orderNumberBox()->text(), QStringLiteral("2026030003"));
}

TEST_F(OrderIntakeWindow, AnOrderPastTheCreditLimitIsSavedOnlyWhenTheUserSaysSo)
{
    addCustomer(QStringLiteral("华联超市"));
    db().exec(QStringLiteral("UPDATE cust SET 信用额度 = 1000"));
    // OLD1 leaves 800 − 100 = 700 owed; OLD2 is voided and does not count.
    OrderBuilder(db()).number("OLD1").customer("华联超市").total(800).set("已收金额", 100).insert();
    OrderBuilder(db()).number("OLD2").customer("华联超市").total(5000).state("已作废").insert();
    auto form = open();
    // Owed 700 (the voided order does not count): 300 more reaches the limit, a cent more passes it.
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    typeItem(*form, QStringLiteral("门头招牌"), 1, 300);
    // 700 + 300 = 1000 equals the limit of 1000, so no question is asked.
    form->laterButton()->click();
    EXPECT_TRUE(ui.questions.isEmpty()) << "reaching the limit is within it";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 3);

    // After that save 1000 is owed, so one more cent goes past the limit.
    typeItem(*form, QStringLiteral("名片"), 1, 0.01);
    ui.answers.enqueue(false);
    form->laterButton()->click();
    EXPECT_EQ(ui.lastQuestion(),
              QStringLiteral("客户“华联超市”尚欠 1,000.00 元，加上本单 0.01 元，超过信用额度 1,000.00 元。\n是否继续保存？"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 3) << "No saves nothing";
    ui.answers.enqueue(true);
    form->laterButton()->click();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 4);
}

TEST_F(OrderIntakeWindow, TheDeleteSettingEmptiesTheListAfterTheSave)
{
    db().exec(QStringLiteral("UPDATE 销货单位 SET 是否删除 = :t"), {{QStringLiteral("t"), true}});
    // The context rereads the company settings so the 是否删除 change takes effect.
    ctx->reloadCompany();
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    form->laterButton()->click();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 1);
    // With that setting the saved list is removed from the grid and from cust_sp.
    EXPECT_EQ(form->hgrid()->rowCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp")), 0);
}

TEST_F(OrderIntakeWindow, TheContractPrintShowsTheNumberAndTotalThenSavesAsPrinted)
{
    setContractLayout(true);
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    const QString number = form->orderNumberBox()->text();

    int shown = 0;
    int ordersWhilePreviewed = -1;
    QString shdno, dxje, shrq, kdr, line;
    ScopedShowReportHandler handler([&](Report &report) {
        ++shown;
        // The count is taken inside the preview handler, so it shows whether the order already
        // exists while the contract is on screen.
        ordersWhilePreviewed = count(QStringLiteral("SELECT count(*) FROM shd"));
        shdno = report.layout().findObject(QStringLiteral("shdno"))->text;
        dxje = report.layout().findObject(QStringLiteral("dxje"))->text;
        shrq = report.layout().findObject(QStringLiteral("shrq"))->text;
        kdr = report.layout().findObject(QStringLiteral("kdr"))->text;
        const ReportDataset *lines = report.data().dataset(QStringLiteral("sdbst"));
        line = lines && lines->rowCount() == 1 ? lines->value(0, QStringLiteral("名称")).toString() : QString();
    });
    form->printButton()->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ordersWhilePreviewed, 0); // saved only after the preview closed
    EXPECT_EQ(shdno, number);
    EXPECT_EQ(dxje, QStringLiteral("人民币叁佰圆整"));
    // shrq carries the order date and dxje the total in words; 300 = 2 × 150.
    EXPECT_EQ(shrq, QStringLiteral("2026年03月09日"));
    EXPECT_EQ(kdr, QStringLiteral("A"));
    EXPECT_EQ(line, QStringLiteral("门头招牌"));
    EXPECT_TRUE(ui.messages.isEmpty());
    // The order printed from the contract is stored as 已打印, and no message is shown.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :n"), {{QStringLiteral("n"), number}}).toString(),
              QStringLiteral("已打印"));
}

TEST_F(OrderIntakeWindow, TellsWhenTheOrderWasStoredUnderANewerNumberThanPrinted)
{
    setContractLayout(true);
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    // Another workstation saves an order while the contract is on screen.
    ScopedShowReportHandler handler([&](Report &) {
        // Raising the counter during the preview stands for another workstation taking the next
        // number meanwhile.
        db().exec(QStringLiteral("UPDATE djno SET 送货单号 = 送货单号 + 1"));
    });
    form->printButton()->click();
    // The order is stored under 2026030002, and the message names both the printed and the stored
    // number.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 = :n"), {{QStringLiteral("n"), QStringLiteral("2026030002")}}),
              1);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("2026030001")));
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("2026030002")));
    EXPECT_EQ(ui.messages.last().caption, QStringLiteral("信息"));
}

// Another workstation stored the number on screen before this save: the order goes under the
// next free number, and the user is told which.
TEST_F(OrderIntakeWindow, SavingForLaterTellsTheNumberWhenTheShownOneWasTaken)
{
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    ASSERT_EQ(form->orderNumberBox()->text(), QStringLiteral("2026030001"));
    // The row is written through a second connection, as another workstation would, under the
    // number the window shows.
    OrderBuilder(*m_test->reopen())
        .number("2026030001")
        .customer("星光广场")
        .set("日期", "2026年03月01日")
        .insert();

    form->laterButton()->click();
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM shd WHERE 送货单号 = '2026030002' AND 客户名称 = '华联超市'")),
              1);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.lastMessage().startsWith(QStringLiteral("制作单已经保存!")))
        << ui.lastMessage().toStdString();
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("2026030001")));
    EXPECT_TRUE(ui.lastMessage().contains(QStringLiteral("2026030002")));
    // After saving under 2026030002 the window proposes 2026030003.
    EXPECT_EQ(form->orderNumberBox()->text(), QStringLiteral("2026030003"));
}

// While the contract is on screen another workstation saves the same customer's list: the
// save stores no empty order and says so.
TEST_F(OrderIntakeWindow, TheContractPrintSavesNothingWhenTheListWasSavedElsewhereMeanwhile)
{
    setContractLayout(true);
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    auto other = m_test->reopen();
    ScopedShowReportHandler handler([&](Report &) {
        // A second connection clears the quantities while the preview is open, as if the list had
        // been saved elsewhere.
        other->exec(
            QStringLiteral("UPDATE cust_sp SET 数量 = NULL, 金额 = NULL WHERE 客户名称 = '华联超市'"));
    });
    form->printButton()->click();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shdsp")), 0);
    // count() returns the scalar itself, so this reads the value stored in djno rather than a row
    // count.
    EXPECT_EQ(count(QStringLiteral("SELECT 送货单号 FROM djno")), 1);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.lastMessage(), refusalMessage(OrderRefusal::QuantitiesGone));
    EXPECT_EQ(ui.messages.last().icon, MessageIcon::Warning);
    // No number is used up, so the same number is still proposed.
    EXPECT_EQ(form->orderNumberBox()->text(), QStringLiteral("2026030001"));
    EXPECT_TRUE(form->hgrid()->value(0, QStringLiteral("数量")).isNull()) << "the list is shown as it is now";
}

// In the item grid Tab does nothing: the cursor stays in its cell, an open editor stays open,
// the focus stays in the grid.
TEST_F(OrderIntakeWindow, TabDoesNothingInTheItemGrid)
{
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    form->activateWindow();
    // The window must be active for the key clicks and focus checks to mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    typeItem(*form, QStringLiteral("灯箱"), 1, 80);
    QTableView *view = form->hgrid()->view();
    const QModelIndex cell = view->model()->index(0, 1);
    view->setCurrentIndex(cell);
    view->setFocus();
    // Tab and Backtab leave both the current cell and the focus where they were.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        QTest::keyClick(view, key);
        EXPECT_EQ(view->currentIndex(), cell) << key;
        EXPECT_EQ(QApplication::focusWidget(), view) << key;
    }
    view->edit(cell);
    // A guarded pointer, so the checks fail cleanly if a key press destroys the editor.
    QPointer<QWidget> editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != view);
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        QTest::keyClick(editor, key);
        EXPECT_EQ(view->currentIndex(), cell) << key;
        EXPECT_EQ(QApplication::focusWidget(), editor) << key;
        EXPECT_TRUE(editor && editor->isVisible()) << key;
    }
}

// A back-dated 接单日期 survives a message or another window; a date nobody picked follows the
// calendar when the window is used again after midnight.
TEST_F(OrderIntakeWindow, APickedOrderDateStaysWhenTheWindowIsActivatedAgain)
{
    QDate today = kToday;
    // The clock reads today by reference, so changing it moves "now" between activations.
    ctx->setClock([&today] { return QDateTime(today, QTime(10, 30)); });
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    QWidget elsewhere;
    auto activate = [](QWidget *w) {
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    };
    ASSERT_TRUE(activate(form.get()));
    elsewhere.show();
    ASSERT_TRUE(activate(&elsewhere));
    // The day changes while another window is active; reactivating the form moves an unpicked date
    // on to the new day.
    today = kToday.addDays(1);
    ASSERT_TRUE(activate(form.get()));
    EXPECT_EQ(form->orderDatePicker()->date(), kToday.addDays(1));
    EXPECT_EQ(form->orderDateBox()->text(), QStringLiteral("2026年03月10日"));

    // Once a date is picked, later activations keep it even after the day moves on again.
    form->orderDatePicker()->setDate(QDate(2026, 2, 20));
    ASSERT_TRUE(activate(&elsewhere));
    today = kToday.addDays(2);
    ASSERT_TRUE(activate(form.get()));
    EXPECT_EQ(form->orderDatePicker()->date(), QDate(2026, 2, 20));
    EXPECT_EQ(form->orderDateBox()->text(), QStringLiteral("2026年02月20日"));
}

TEST_F(OrderIntakeWindow, TheMainWindowOpensItMaximisedOnEitherTab)
{
    addCustomer(QStringLiteral("华联超市"));
    MainWindow main(*ctx);
    // No login dialog, so the first modal that opens is the entry window.
    main.setLoginOnShow(false);
    // Each target must open the same window, maximised, on its own tab: 0 for intake, 1 for the
    // records.
    for (auto [target, tab] : {std::pair{MainWindow::Target::OrderIntake, 0}, std::pair{MainWindow::Target::OrderRecords, 1}}) {
        EXPECT_TRUE(main.isAvailable(target));
        QString title;
        int shownTab = -1;
        bool maximised = false;
        onNextModal([&](QWidget *w) {
            title = w->windowTitle();
            if (auto *form = qobject_cast<OrderEntryWindow *>(w))
                shownTab = form->tabs()->currentIndex();
            maximised = w->windowState() & Qt::WindowMaximized;
            w->close();
        });
        main.openEntry(target);
        EXPECT_EQ(title, QStringLiteral("业务接单"));
        EXPECT_EQ(shownTab, tab);
        EXPECT_TRUE(maximised);
    }
}

TEST_F(OrderIntakeWindow, WithoutAContractFormatNothingIsSaved)
{
    // Without a stored contract layout, print shows nothing, says nothing, saves nothing and
    // leaves the list with its quantities.
    setContractLayout(false);
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    int shown = 0;
    ScopedShowReportHandler handler([&](Report &) { ++shown; });
    form->printButton()->click();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 0);
    EXPECT_DOUBLE_EQ(num(form->hgrid()->value(0, QStringLiteral("数量"))), 2.0);
}

TEST_F(OrderIntakeWindow, TheFindBoxListsTheRowsOfEveryMatchingCustomer)
{
    addCustomer(QStringLiteral("华联超市"));
    addCustomer(QStringLiteral("星光广场"));
    addCustomer(QStringLiteral("华联百货"));
    addItem(QStringLiteral("华联超市"), QStringLiteral("门头"), 1, 100);
    addItem(QStringLiteral("星光广场"), QStringLiteral("灯箱"), 1, 1000);
    addItem(QStringLiteral("华联百货"), QStringLiteral("展板"), 2, 50);
    addItem(QStringLiteral("华联百货"), QStringLiteral("横幅"), QVariant(), 20);
    auto form = open();
    // Typing in the find box selects the first matching customer but lists the rows of all
    // customers that match.
    form->customerTree()->findBox()->setText(QStringLiteral("华联"));
    EXPECT_EQ(form->customerField(QStringLiteral("客户名称"))->text(), QStringLiteral("华联超市"));
    DataGrid *grid = form->hgrid();
    ASSERT_EQ(grid->rowCount(), 3);
    // The three rows are 华联超市's 门头 and 华联百货's 展板 and 横幅; 横幅 has no amount, so the total is 100 +
    // 100 = 200.
    EXPECT_EQ(form->amountInFigures()->text(), QStringLiteral("200.00"));

    // The save still takes only the selected customer's rows.
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    form->laterButton()->click();
    // Only the selected customer's one line is stored, for 100.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 总金额 FROM shd")).toDouble(), 100.0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shdsp")), 1);
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(OrderIntakeWindow, AnEmptyListSaysHowToAddAndAddOpensTheFirstCell)
{
    addCustomer(QStringLiteral("华联超市"));
    auto form = open();
    DataGrid *grid = form->hgrid();
    ASSERT_EQ(grid->rowCount(), 0);
    // The empty list shows a hint about the right-click menu, and the hint goes away once a row
    // exists.
    EXPECT_TRUE(grid->emptyHint().contains(QStringLiteral("右键"))) << grid->emptyHint().toStdString();

    form->addAction()->trigger();
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->emptyHint().isEmpty());
    // The cursor is in the new line's name, ready to type (the material code before it is optional).
    QLineEdit *editor = nullptr;
    // The open cell editor is found as the visible line edit in the viewport.
    for (QLineEdit *e : grid->view()->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_TRUE(editor) << "no cell editor is open";
    const QModelIndex cell = grid->view()->currentIndex();
    EXPECT_EQ(grid->view()->model()->headerData(cell.column(), Qt::Horizontal).toString(),
              QStringLiteral("项目名称"));
    // The text arrives as an input-method commit and Return then stores it in the row.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("门头"));
    QCoreApplication::sendEvent(editor, &typed);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->value(0, QStringLiteral("名称")), QVariant(QStringLiteral("门头")));
}

TEST_F(OrderIntakeWindow, DeletesARowOrTheWholeListAfterAsking)
{
    addCustomer(QStringLiteral("华联超市"));
    addCustomer(QStringLiteral("星光广场"));
    addItem(QStringLiteral("华联超市"), QStringLiteral("门头"), 1, 100);
    addItem(QStringLiteral("华联超市"), QStringLiteral("灯箱"), 1, 100);
    addItem(QStringLiteral("华联超市"), QStringLiteral("展板"), 1, 100);
    addItem(QStringLiteral("星光广场"), QStringLiteral("灯箱"), 1, 1000);
    auto form = open();
    ASSERT_EQ(form->hgrid()->rowCount(), 3);
    const QString byName = QStringLiteral("SELECT count(*) FROM cust_sp WHERE 客户名称 = :c");
    const QVariantMap hualian{{QStringLiteral("c"), QStringLiteral("华联超市")}};

    // A No answer leaves all three rows of 华联超市.
    ui.answers.enqueue(false);
    form->deleteAction()->trigger();
    EXPECT_EQ(ui.lastQuestion(), QStringLiteral("您是否确定要删除这笔记录吗?"));
    EXPECT_EQ(count(byName, hualian), 3);
    ui.answers.enqueue(true);
    form->deleteAction()->trigger();
    EXPECT_EQ(count(byName, hualian), 2);
    // One row is deleted after Yes, leaving 2 × 100.
    EXPECT_EQ(form->amountInFigures()->text(), QStringLiteral("200.00"));

    ui.answers.enqueue(false);
    form->deleteAllAction()->trigger();
    EXPECT_EQ(ui.lastQuestion(), QStringLiteral("您是否确定删除全部记录?"));
    EXPECT_EQ(count(byName, hualian), 2);
    ui.answers.enqueue(true);
    form->deleteAllAction()->trigger();
    EXPECT_EQ(count(byName, hualian), 0);
    EXPECT_EQ(form->hgrid()->rowCount(), 0);
    // Deleting all removes only the current customer's rows; 星光广场's row stays.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cust_sp")), 1);
}

} // namespace

namespace {

TEST_F(OrderIntakeWindow, RecordsTabFollowsTheTreeAndSavedOrders)
{
    addCustomer(QStringLiteral("华联超市"));
    const int other = addCustomer(QStringLiteral("金鼎装饰"));
    OrderBuilder(db()).number("2026020001").customer("金鼎装饰").set("日期", "2026年02月01日").state("已打印").insert();
    auto form = open();
    auto *records = form->findChild<OrderRecordsPage *>();
    ASSERT_TRUE(records);
    form->showPage(1);
    EXPECT_EQ(records->orderGrid()->rowCount(), 1);

    auto *panel = form->findChild<CustomerTreePanel *>();
    ASSERT_TRUE(panel);
    // other − 1 is used as 华联超市's psid because the two customers were added one after the other.
    emit panel->customerChosen(other - 1, QStringLiteral("华联超市"));
    EXPECT_EQ(records->orderGrid()->rowCount(), 0) << "a customer click lists that customer's orders";
    emit panel->customerChosen(other, QStringLiteral("金鼎装饰"));
    EXPECT_EQ(records->orderGrid()->rowCount(), 1);

    // A saved order shows up at once in the list being viewed.
    typeItem(*form, QStringLiteral("门头招牌"), 2, 150);
    form->deliveryDateBox()->setDate(QDate(2026, 3, 20));
    form->laterButton()->click();
    // The order saved from the intake tab appears at once in the records list.
    EXPECT_EQ(records->orderGrid()->rowCount(), 2);
}

} // namespace

namespace {

TEST_F(OrderIntakeWindow, ReprintMarksTheOrderPrintedAndFillsTheContractFromTheOrder)
{
    OrderBuilder(db())
        .number("2026020001")
        .customer("金鼎装饰")
        .set("日期", "2026年02月01日")
        .set("交货日期", "2026/2/9")
        .state("未打印")
        .set("大写金额", "人民币叁佰圆整")
        .set("录入人员", "王芳")
        .line("灯箱", 2, 150)
        .insert();
    auto form = open();
    form->showPage(1);
    auto *records = form->findChild<OrderRecordsPage *>();
    ASSERT_TRUE(records);

    // Without a stored format nothing is shown, but the order is printed from now on.
    setContractLayout(false);
    int shown = 0;
    {
        ScopedShowReportHandler handler([&](Report &) { ++shown; });
        emit records->printRequested(QStringLiteral("2026020001"));
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 状态 FROM shd")).toString(), QStringLiteral("已打印"));
    EXPECT_TRUE(ui.messages.isEmpty());

    setContractLayout(true);
    db().exec(QStringLiteral("UPDATE shd SET 状态 = '未打印'"));
    QString shdno, shrq, dxje, line, kdr;
    {
        ScopedShowReportHandler handler([&](Report &report) {
            ++shown;
            kdr = report.layout().findObject(QStringLiteral("kdr"))->text;
            shdno = report.layout().findObject(QStringLiteral("shdno"))->text;
            shrq = report.layout().findObject(QStringLiteral("shrq"))->text;
            dxje = report.layout().findObject(QStringLiteral("dxje"))->text;
            const ReportDataset *lines = report.data().dataset(QStringLiteral("sdbst"));
            line = lines && lines->rowCount() == 1 ? lines->value(0, QStringLiteral("名称")).toString() : QString();
        });
        emit records->printRequested(QStringLiteral("2026020001"));
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shdno, QStringLiteral("2026020001"));
    EXPECT_EQ(shrq, QStringLiteral("2026年02月01日"));
    EXPECT_EQ(dxje, QStringLiteral("人民币叁佰圆整"));
    EXPECT_EQ(line, QStringLiteral("灯箱"));
    // kdr is filled from the order's 录入人员, not from the user who reprints it.
    EXPECT_EQ(kdr, QStringLiteral("王芳")) << "who took the order, not who reprints it";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 状态 FROM shd")).toString(), QStringLiteral("已打印"));

    // An order further on is printed again as it is.
    for (const QString &state : {QStringLiteral("已收款"), QStringLiteral("已作废")}) {
        db().exec(QStringLiteral("UPDATE shd SET 状态 = :s"), {{QStringLiteral("s"), state}});
        ScopedShowReportHandler handler([&](Report &) { ++shown; });
        emit records->printRequested(QStringLiteral("2026020001"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 状态 FROM shd")).toString(), state);
    }
    EXPECT_EQ(shown, 3);
}

} // namespace

namespace {

TEST_F(OrderIntakeWindow, FormatChooserOpensForTheEnteredOrOrRecordedOrder)
{
    addCustomer(QStringLiteral("华联超市"));
    OrderBuilder(db()).number("2026020001").customer("华联超市").set("日期", "2026年02月01日").state("已打印").insert();
    auto form = open();
    auto *button = form->findChild<QPushButton *>(QStringLiteral("chooserButton"));
    ASSERT_TRUE(button);
    // The chooser opens in mode "z" from the entry page and with an empty mode from the records
    // page.
    for (const auto &[page, mode] : {std::pair{0, QStringLiteral("z")}, std::pair{1, QString()}}) {
        form->showPage(page);
        QString opened;
        QString openedMode = QStringLiteral("?");
        onNextModal([&](QWidget *w) {
            opened = w->windowTitle();
            if (auto *chooser = qobject_cast<FormatChooserDialog *>(w))
                openedMode = chooser->mode();
            w->close();
        });
        button->click();
        EXPECT_EQ(opened, QStringLiteral("选择送货单打印格式")) << page;
        EXPECT_EQ(openedMode, mode) << page;
    }
}

} // namespace

namespace {

TEST_F(OrderIntakeWindow, CopyingAnOrderTwiceGivesConsecutiveEditableOrders)
{
    addCustomer(QStringLiteral("华联超市"));
    OrderBuilder(db())
        .number("2026020001")
        .customer("华联超市")
        .set("日期", "2026年02月01日")
        .set("交货日期", "2026/2/9")
        .state("已收款")
        .total(300)
        .line("灯箱", 2, 150)
        .insert();
    auto form = open();
    auto *records = form->findChild<OrderRecordsPage *>();
    ASSERT_TRUE(records);
    const QString first = form->orderNumberBox()->text();

    // Answering No to the copy question leaves only the source order.
    ui.answers.enqueue(false);
    emit records->copyRequested(QStringLiteral("2026020001"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shd")), 1) << "No copies nothing";

    ui.answers.enqueue(true);
    emit records->copyRequested(QStringLiteral("2026020001"));
    ui.answers.enqueue(true);
    emit records->copyRequested(QStringLiteral("2026020001"));
    EXPECT_EQ(ui.lastQuestion(), QStringLiteral("您是否确定要复制当前业务单记录吗?"));
    EXPECT_EQ(ui.lastMessage(), QStringLiteral("业务单已复制"));
    SqlQuery q(db(), QStringLiteral("SELECT 送货单号, 状态, 日期, 交货日期 FROM shd WHERE 送货单号 <> '2026020001' ORDER BY 送货单号"));
    q.exec();
    QStringList numbers;
    while (q.next()) {
        numbers << q.value(0).toString();
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("未打印"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("2026年02月01日"));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("2026/2/9"));
    }
    ASSERT_EQ(numbers.size(), 2);
    // The first copy takes the number shown in the entry window, and the second copy takes the
    // next one.
    EXPECT_EQ(numbers[0], first);
    EXPECT_EQ(numbers[1].toLongLong(), first.toLongLong() + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shdsp")), 3);
    // Both copies used up a number, so the proposal has moved on by two.
    EXPECT_EQ(form->orderNumberBox()->text().toLongLong(), first.toLongLong() + 2);
    EXPECT_EQ(records->orderGrid()->rowCount(), 3);
    // After a copy the records list shows the newest copy as the current row.
    EXPECT_EQ(records->currentOrderNumber(), numbers[1]) << "the list shows the newest copy";

    // Found first by its number, as a user finds the order to copy: the find would hide the
    // copy, so it is emptied and the copy is shown and current.
    records->smartSearch()->setText(QStringLiteral("2026020001"));
    // The search filters asynchronously, so the test waits until only the source order is listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return records->orderGrid()->rowCount() == 1; }));
    ui.answers.enqueue(true);
    emit records->copyRequested(QStringLiteral("2026020001"));
    EXPECT_EQ(records->currentOrderNumber().toLongLong(), first.toLongLong() + 2);
    // The copy clears the search so that the new copy is listed and current, with all four orders
    // shown.
    EXPECT_TRUE(records->smartSearch()->text().isEmpty());
    EXPECT_EQ(records->orderGrid()->rowCount(), 4);
}

} // namespace
