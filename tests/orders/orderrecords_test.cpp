/*
 * Tests, run once per database engine, of the order-records query and state layer without any
 * window. SetUp inserts four orders over two months, two of them with lines. numbers() runs a
 * ListStatement by appending its orderBy to its select, binding its params, and returning the 送货单号
 * of each row in order. The cases cover the filter bar keyed by control names, the item search
 * that yields one row per matching line, the statements for one customer's orders, which rights
 * may set which states, the stamping on sign-back, and the parsing of typed dates.
 */
#include "app/userdate.h"
#include "orders/orderrecords.h"
#include "support/builders.h"
#include "support/testdb.h"

namespace {

class OrderRecordsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A null m_test means this engine is not available, so nothing is seeded.
        if (!m_test)
            return;
        // Its remark holds "LED" in capitals, which the lower-case smart search case has to find.
        order("2026110001", "金鼎装饰", QDateTime(QDate(2026, 11, 30), QTime(0, 0)), "已收款", "张伟", "LED 发光字").insert();
        // Both lines of this order mention 不锈钢, so the item search lists it twice.
        order("2026120001", "金鼎装饰", QDateTime(QDate(2026, 12, 1), QTime(0, 0)), "未打印", "张伟", "")
            .line("门头招牌", {}, {}, {{"内容", "金鼎装饰 不锈钢字"}})
            .line("灯箱", {}, {}, {{"内容", "不锈钢边框"}})
            .insert();
        // The same day as the order before, but late in the evening, so a same-day range must
        // reach the end of the day to include it.
        order("2026120002", "城南烟酒店", QDateTime(QDate(2026, 12, 1), QTime(17, 45)), "已打印", "王芳", "")
            .line("展板", {}, {}, {{"内容", "写真喷绘"}})
            .insert();
        order("2026120003", "华联超市", QDateTime(QDate(2026, 12, 2), QTime(9, 0)), "已制作", "王芳", "").insert();
    }
    // Returns the builder without inserting, so callers can add lines before insert().
    OrderBuilder order(const char *no, const char *customer, const QDateTime &when, const char *state, const char *salesman,
                       const char *note)
    {
        OrderBuilder order(db());
        order.number(no).customer(customer).date(when).state(state).salesman(salesman).set("备注", note);
        return order;
    }
    QStringList numbers(const ListStatement &q)
    {
        // The statement carries its ordering apart from its select and has to be joined with "
        // ORDER BY " here.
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
    // The day in the short text form the date boxes show, so the range cases use what a user would
    // see.
    const QString day = shortDateText(QDate(2026, 12, 1));
    // "打印" matches both 未打印 and 已打印, and a single date box without the other adds no condition at
    // all.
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
    // Each case builds the statement from its control values through the engine's dialect; the
    // case text is printed on failure.
    for (const FilterCase &c : cases)
        EXPECT_EQ(numbers(orderRecordsQuery().statement(db().dialect(), c.values)), c.expected) << c.what;
}

TEST_P(OrderRecordsTest, ItemSearchListsAnOrderOncePerMatchingLine)
{
    auto item = [&](const char *text) {
        return orderItemQuery().statement(db().dialect(), {{QStringLiteral("itemSearch"), QString::fromUtf8(text)}});
    };
    // The order is listed once per matching line, so the same number appears twice.
    EXPECT_EQ(numbers(item("不锈钢")), (QStringList{QStringLiteral("2026120001"), QStringLiteral("2026120001")}));
    EXPECT_EQ(numbers(item("喷绘")), QStringList{QStringLiteral("2026120002")});
    // The exact-name statement lists that customer's two orders newest number first; the LIKE one
    // matches on part of the name.
    EXPECT_EQ(numbers(customerOrdersStatement(QStringLiteral("金鼎装饰"))),
              (QStringList{QStringLiteral("2026120001"), QStringLiteral("2026110001")}));
    EXPECT_EQ(numbers(customerOrdersLikeStatement(db().dialect(), QStringLiteral("超市"))),
              QStringList{QStringLiteral("2026120003")});
}

// For each state entry, every right is tried, including an empty one, which the table expects to
// behave like 操作.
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
    // The entries must come in the same order as the table, so index i of one matches row i of the
    // other.
    ASSERT_EQ(stateEntries().size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const StateEntry &entry = stateEntries()[i];
        EXPECT_EQ(entry.state, QString::fromUtf8(table[i].state));
        for (const auto &[right, allowed] : {std::pair{QStringLiteral("管理"), table[i].manager},
                                             std::pair{QStringLiteral("财务"), table[i].finance},
                                             std::pair{QStringLiteral("操作"), table[i].operation},
                                             std::pair{QString(), table[i].operation}}) {
            // Resetting to 外发单 before every attempt makes each write or refusal visible on its
            // own.
            db().exec(QStringLiteral("UPDATE shd SET 状态 = '外发单' WHERE 送货单号 = '2026120003'"));
            const auto refusal = setOrderState(db(), QStringLiteral("2026120003"), entry, right, QStringLiteral("A"), now);
            // An empty result means the state was written; a refusal means the stored state stays
            // 外发单.
            EXPECT_EQ(!refusal, allowed) << table[i].state << " " << right.toStdString();
            EXPECT_EQ(state("2026120003"), allowed ? entry.state : QStringLiteral("外发单"));
        }
    }
    // Setting 未打印 with the 财务 right is refused, and the refusal carries the message a user would
    // see.
    const auto refusal = setOrderState(db(), QStringLiteral("2026120003"), stateEntries()[0], QStringLiteral("财务"),
                                       QStringLiteral("A"), now);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, QStringLiteral("管理权限才能将制作单改为未打印状态,!"));
}

TEST_P(OrderRecordsTest, SigningBackStampsTheLatestUserAndTime)
{
    // Entry 4 is 已签回, by the order the previous test checks.
    const StateEntry &signBack = stateEntries()[4];
    setOrderState(db(), QStringLiteral("2026120002"), signBack, QString(), QStringLiteral("A"),
                  QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    // A second sign-back by another user a day later overwrites both the user and the time stamp.
    setOrderState(db(), QStringLiteral("2026120002"), signBack, QString(), QStringLiteral("B"),
                  QDateTime(QDate(2026, 12, 13), QTime(11, 0)));
    SqlQuery q(db(), QStringLiteral("SELECT 签回人员, 签回时间 FROM shd WHERE 送货单号 = '2026120002'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("B"));
    // Only the day of month is checked, so the stored format of the time does not matter.
    EXPECT_TRUE(q.value(1).toString().contains(QStringLiteral("13"))) << q.value(1).toString().toStdString();
}

INSTANTIATE_ENGINES(OrderRecordsTest);

TEST(UserDate, ParsesWhatPeopleType)
{
    const QDate d(2026, 3, 9);
    // Dashes, slashes, dots, the 年月日 form and eight bare digits with surrounding spaces all parse
    // to the same day.
    for (const char *text : {"2026-03-09", "2026-3-9", "2026/3/9", "2026.3.9", "2026年3月9日", " 20260309 "})
        EXPECT_EQ(parseUserDate(QString::fromUtf8(text)), d) << text;
    EXPECT_EQ(parseUserDate(shortDateText(d)), d);
    // Empty text, a missing day, words and month 13 all give no date.
    for (const char *text : {"", "2026/3", "明天", "2026-13-01"})
        EXPECT_FALSE(parseUserDate(QString::fromUtf8(text))) << text;
}

} // namespace
