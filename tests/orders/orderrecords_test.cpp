#include "app/userdate.h"
#include "orders/orderrecords.h"
#include "support/testdb.h"

namespace {

class OrderRecordsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_test)
            return;
        order("2026110001", "金鼎装饰", QDateTime(QDate(2026, 11, 30), QTime(0, 0)), "已收款", "张伟", "LED 发光字");
        order("2026120001", "金鼎装饰", QDateTime(QDate(2026, 12, 1), QTime(0, 0)), "未打印", "张伟", "");
        order("2026120002", "城南烟酒店", QDateTime(QDate(2026, 12, 1), QTime(17, 45)), "已打印", "王芳", "");
        order("2026120003", "华联超市", QDateTime(QDate(2026, 12, 2), QTime(9, 0)), "已制作", "王芳", "");
        line("2026120001", "门头招牌", "金鼎装饰 不锈钢字");
        line("2026120001", "灯箱", "不锈钢边框");
        line("2026120002", "展板", "写真喷绘");
    }
    void order(const char *no, const char *customer, const QDateTime &when, const char *state, const char *salesman,
               const char *note)
    {
        db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期, 日期2, 状态, 业务员, 备注) VALUES (:n, :c, :d, :d2, :s, :y, :b)"),
                  {{QStringLiteral("n"), QString::fromUtf8(no)},
                   {QStringLiteral("c"), QString::fromUtf8(customer)},
                   {QStringLiteral("d"), when.date().toString(QStringLiteral("yyyy年MM月dd日"))},
                   {QStringLiteral("d2"), when},
                   {QStringLiteral("s"), QString::fromUtf8(state)},
                   {QStringLiteral("y"), QString::fromUtf8(salesman)},
                   {QStringLiteral("b"), QString::fromUtf8(note)}});
    }
    void line(const char *no, const char *name, const char *content)
    {
        db().exec(QStringLiteral("INSERT INTO shdsp (id, 送货单号, 名称, 内容) VALUES (1, :n, :m, :c)"),
                  {{QStringLiteral("n"), QString::fromUtf8(no)},
                   {QStringLiteral("m"), QString::fromUtf8(name)},
                   {QStringLiteral("c"), QString::fromUtf8(content)}});
    }
    QStringList numbers(const ListStatement &q)
    {
        SqlQuery s(db(), q.select + QStringLiteral(" ORDER BY ") + q.orderBy);
        s.bind(q.params).exec();
        QStringList list;
        while (s.next())
            list << s.value(QStringLiteral("送货单号")).toString();
        return list;
    }
    QString state(const char *no)
    {
        return db().scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :n"), {{QStringLiteral("n"), QString::fromUtf8(no)}})
            .toString();
    }
};

struct FilterCase
{
    const char *what;
    QVariantMap values; // by the filter bar's control names
    QStringList expected;
};

TEST_P(OrderRecordsTest, FilterPanel)
{
    auto v = [](const char *name) { return QString::fromUtf8(name); };
    const QString day = shortDateText(QDate(2026, 12, 1));
    const QList<FilterCase> cases = {
        {"empty smart search lists every order, newest number first", {{v("smartSearch"), QString()}},
         {v("2026120003"), v("2026120002"), v("2026120001"), v("2026110001")}},
        {"one date box alone sets no range", {{v("dateFrom"), day}},
         {v("2026120003"), v("2026120002"), v("2026120001"), v("2026110001")}},
        {"a same-day range includes the whole day", {{v("dateFrom"), day}, {v("dateTo"), day}},
         {v("2026120002"), v("2026120001")}},
        {"dates in other typed forms", {{v("dateFrom"), v("2026年12月1日")}, {v("dateTo"), v("2026.12.1")}},
         {v("2026120002"), v("2026120001")}},
        {"打印 in the state box matches two states", {{v("filter_状态"), v("打印")}}, {v("2026120002"), v("2026120001")}},
        {"smart search covers the remark and ignores ASCII case", {{v("smartSearch"), v("led")}}, {v("2026110001")}},
        {"boxes combine", {{v("filter_业务员"), v("王")}, {v("filter_客户名称"), v("华联")}}, {v("2026120003")}},
        {"a customer box that matches nothing", {{v("filter_客户名称"), v("没有")}}, {}},
        {"a quote in a box is only text", {{v("filter_客户名称"), v("' OR '1'='1")}}, {}},
    };
    for (const FilterCase &c : cases)
        EXPECT_EQ(numbers(orderRecordsQuery().statement(db().dialect(), c.values)), c.expected) << c.what;
}

TEST_P(OrderRecordsTest, ItemSearchListsAnOrderOncePerMatchingLine)
{
    auto item = [&](const char *text) {
        return orderItemQuery().statement(db().dialect(), {{QStringLiteral("itemSearch"), QString::fromUtf8(text)}});
    };
    EXPECT_EQ(numbers(item("不锈钢")), (QStringList{QStringLiteral("2026120001"), QStringLiteral("2026120001")}));
    EXPECT_EQ(numbers(item("喷绘")), QStringList{QStringLiteral("2026120002")});
    EXPECT_EQ(numbers(customerOrdersStatement(QStringLiteral("金鼎装饰"))),
              (QStringList{QStringLiteral("2026120001"), QStringLiteral("2026110001")}));
    EXPECT_EQ(numbers(customerOrdersLikeStatement(db().dialect(), QStringLiteral("超市"))),
              QStringList{QStringLiteral("2026120003")});
}

TEST_P(OrderRecordsTest, StateEntriesFollowTheRights)
{
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 0));
    struct Expect
    {
        const char *state;
        bool manager, finance, operation;
    };
    const QList<Expect> table = {{"未打印", true, false, false}, {"已打印", true, false, false}, {"已制作", true, true, true},
                                 {"外发单", true, true, true},   {"已签回", true, true, true},   {"已过账", true, true, false},
                                 {"已收款", true, true, false},  {"已作废", true, false, false}};
    ASSERT_EQ(stateEntries().size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const StateEntry &entry = stateEntries()[i];
        EXPECT_EQ(entry.state, QString::fromUtf8(table[i].state));
        for (const auto &[right, allowed] : {std::pair{QStringLiteral("管理"), table[i].manager},
                                             std::pair{QStringLiteral("财务"), table[i].finance},
                                             std::pair{QStringLiteral("操作"), table[i].operation},
                                             std::pair{QString(), table[i].operation}}) {
            db().exec(QStringLiteral("UPDATE shd SET 状态 = '外发单' WHERE 送货单号 = '2026120003'"));
            const auto refusal = setOrderState(db(), QStringLiteral("2026120003"), entry, right, QStringLiteral("A"), now);
            EXPECT_EQ(!refusal, allowed) << table[i].state << " " << right.toStdString();
            EXPECT_EQ(state("2026120003"), allowed ? entry.state : QStringLiteral("外发单"));
        }
    }
    const auto refusal = setOrderState(db(), QStringLiteral("2026120003"), stateEntries()[0], QStringLiteral("财务"),
                                       QStringLiteral("A"), now);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, QStringLiteral("管理权限才能将制作单改为未打印状态,!"));
}

TEST_P(OrderRecordsTest, SigningBackStampsTheLatestUserAndTime)
{
    const StateEntry &signBack = stateEntries()[4];
    setOrderState(db(), QStringLiteral("2026120002"), signBack, QString(), QStringLiteral("A"),
                  QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    setOrderState(db(), QStringLiteral("2026120002"), signBack, QString(), QStringLiteral("B"),
                  QDateTime(QDate(2026, 12, 13), QTime(11, 0)));
    SqlQuery q(db(), QStringLiteral("SELECT 签回人员, 签回时间 FROM shd WHERE 送货单号 = '2026120002'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("B"));
    EXPECT_TRUE(q.value(1).toString().contains(QStringLiteral("13"))) << q.value(1).toString().toStdString();
}

TEST_P(OrderRecordsTest, OnlyUnprintedOrdersAreDeleted)
{
    EXPECT_EQ(deleteUnprintedOrder(db(), QStringLiteral("2026120002")), DeleteOrderOutcome::NotUnprinted);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shdsp WHERE 送货单号 = '2026120002'")).toInt(), 1);
    EXPECT_EQ(deleteUnprintedOrder(db(), QStringLiteral("2026120001")), DeleteOrderOutcome::Deleted);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 = '2026120001'")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM shdsp WHERE 送货单号 = '2026120001'")).toInt(), 0);
}

INSTANTIATE_ENGINES(OrderRecordsTest);

TEST(UserDate, ParsesWhatPeopleType)
{
    const QDate d(2026, 3, 9);
    for (const char *text : {"2026-03-09", "2026-3-9", "2026/3/9", "2026.3.9", "2026年3月9日", " 20260309 "})
        EXPECT_EQ(parseUserDate(QString::fromUtf8(text)), d) << text;
    EXPECT_EQ(parseUserDate(shortDateText(d)), d);
    for (const char *text : {"", "2026/3", "明天", "2026-13-01"})
        EXPECT_FALSE(parseUserDate(QString::fromUtf8(text))) << text;
}

} // namespace
