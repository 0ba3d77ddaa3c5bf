/*
 * Generates three years of made-up business records for a sign and advertising shop and writes
 * them into the given database. `Generator::run` builds the data in a fixed order, because later
 * steps read what earlier ones filled in. First the reference data (staff, accounts, company, pick
 * lists, materials, suppliers, customers) is written in one transaction. Then orders are written
 * in batches of transactions, and finally receipts, purchases, expenses and customer totals in one
 * more. Every table is written through a `RowWriter` that is created on first use and flushed
 * before each commit. Order generation builds up per-customer totals, pending receipts and monthly
 * settlements, which `makeReceipts` and `updateCustomers` use afterwards.
 */
#include "generator.h"

#include "rng.h"
#include "rowwriter.h"
#include "vocabulary.h"

#include "app/capitals.h"
#include "db/database.h"
#include "db/history.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

using Vocab::Quantity;

// The day after the end date, moved back three years, so that `startDate` through
// `generatorEndDate` inclusive spans three whole years of days.
QDate startDate()
{
    return generatorEndDate().addDays(1).addYears(-3);
}

double round1(double v)
{
    // Rounds to one decimal place, e.g. 2.46 becomes 2.5; `std::round` rounds halves away from
    // zero.
    return std::round(v * 10.0) / 10.0;
}
double round2(double v)
{
    // Rounds to whole cents, e.g. 3.456 becomes 3.46.
    return std::round(v * 100.0) / 100.0;
}
QVariant money(qint64 cents)
{
    // Amounts stay in integer cents while they are generated and become yuan only when written,
    // e.g. 12345 becomes 123.45.
    return double(cents) / 100.0;
}
QVariant orNull(const QString &s)
{
    // An empty string becomes a null `QVariant`, so optional columns are stored as NULL rather
    // than as empty text.
    return s.isEmpty() ? QVariant() : QVariant(s);
}
QDate minDate(const QDate &a, const QDate &b)
{
    // Used to clamp derived dates (signing, shipping, receipts) so none falls after the end date.
    return a < b ? a : b;
}
QString two(int n)
{
    // Left-pads with zeros to at least two digits, e.g. 5 gives "05"; longer numbers are kept
    // whole.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
// The order date as the order form prints it.
QString chineseDate(const QDate &d)
{
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(two(d.month()), two(d.day()));
}
QString stamp(const QDate &d, int seconds)
{
    // Seconds since midnight are split into hours, minutes and seconds, e.g. 30605 gives 08:30:05.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(two(d.month()), two(d.day()), two(seconds / 3600), two(seconds / 60 % 60), two(seconds % 60));
}
QDateTime at(const QDate &d, int seconds)
{
    // The same moment as a `QDateTime`. Callers pass seconds within one day, so `addSecs` never
    // wraps past midnight.
    return QDateTime(d, QTime(0, 0).addSecs(seconds));
}
// Templates hold %1 and %2 or only one of them; QString::arg would warn about the missing one.
QString fill(QString text, const QString &a, const QString &b = QString())
{
    // Replaces every occurrence of each placeholder. When `b` is omitted, any `%2` becomes empty.
    return text.replace(QLatin1String("%1"), a).replace(QLatin1String("%2"), b);
}

// Order states in the index order shared by `kStateNames` and the weight rows in `stateForAge`.
// `NoState` leaves the order status NULL, and `StateCount` sizes the arrays.
enum State
{
    NoState,
    Unprinted,
    Printed,
    Made,
    Outsourced,
    Signed,
    Posted,
    Paid,
    Voided,
    StateCount
};
// Indexed by `State`. The `nullptr` for `NoState` makes `makeOrders` write a null 状态 and
// `logOrder` stop after the creation row.
const char *const kStateNames[StateCount] = {nullptr, "未打印", "已打印", "已制作", "外发单",
                                             "已签回", "已过账", "已收款", "已作废"};

// How an order's state depends on its age: recent ones are still in the works, old ones are
// mostly delivered and paid.
State stateForAge(Rng &rng, int age)
{
    // Each column is the weight of the State with that index. Every row sums to 100, so the
    // weights read as percentages; for instance, about 70.5 of 100 orders older than 90 days are
    // paid.
    static const double young[StateCount] = {1, 25, 30, 20, 10, 8, 2, 2, 2};
    static const double recent[StateCount] = {1, 5, 10, 20, 8, 25, 12, 16, 3};
    static const double settled[StateCount] = {1, 1, 2, 6, 3, 20, 25, 39, 3};
    static const double old[StateCount] = {1, 0.5, 1, 2, 1, 6, 15, 70.5, 3};
    // Age is in days before the end date: 7 or less is young, 8–30 recent, 31–90 settled, older is
    // old. For instance, age 45 uses the settled row.
    const double *w = age <= 7 ? young : age <= 30 ? recent : age <= 90 ? settled : old;
    return State(rng.weighted(std::vector<double>(w, w + StateCount)));
}

bool delivered(State s)
{
    // The states whose orders get a signer and signing time, shipped goods and, if no production
    // is set yet, a made or outsourced one.
    return s == Signed || s == Posted || s == Paid;
}

// A staff member's department text is what `pickStaff` and `logChange` match against.
struct Staff
{
    QString name;
    QString dept;
};

// One line of an order or of a customer's working list. `item` indexes `Vocab::signItems()`, and
// `cents` is quantity × price × discount percent. For instance, 2.5 × 40.0 × 90 gives 9000 cents,
// that is 90.00.
struct Line
{
    QString name, content, model, requirement, category, unit;
    QString code; // the material the line is made of; empty on lines without one (design, fitting)
    double quantity = 0;
    double price = 0;
    // Null when no discount was drawn; otherwise a percentage, where 100 means full price.
    QVariant discount;
    qint64 cents = 0;
    int item = 0;
};

// A customer. `parent` and `level` place it in a tree of up to four levels. `workingList` holds
// lines it may reorder. `totalCents` and `paidCents` are summed in `makeOrders` and turned into
// turnover and arrears by `updateCustomers`.
struct Customer
{
    int psid = 0;
    int parent = -1; // index, -1 at the top
    int level = 1;
    QString code, name, shortName, type, address, contact, phone, mobile, salesman, clerk, delivery, payment;
    std::vector<Line> workingList;
    qint64 totalCents = 0;
    qint64 paidCents = 0;
};

// A stocked material. Its `cost` also picks quantity ranges elsewhere: under 5 counts as a cheap
// item bought and used by the hundred.
struct Material
{
    QString code, name, category, model, unit, color, origin;
    double cost = 0;
};

// A receipt waiting to be written. It is collected by `makeOrders` and `makeReceipts`, then sorted
// by time before writing. `customer` indexes `m_customers`; a `writtenOff` of zero marks a deposit
// or advance not yet set against an order.
struct Receipt
{
    QDate day;
    int seconds = 0;
    int customer = 0;
    qint64 cents = 0;
    qint64 writtenOff = 0;
    QString order;
    QString project;
    QString state;
};

// A moment within the window: `day` counts days from `startDate`, `seconds` counts seconds since
// midnight. The ordering is what `timeline` sorts by, day first, then time of day.
struct Slot
{
    int day;
    int seconds;
    bool operator<(const Slot &o) const { return day != o.day ? day < o.day : seconds < o.seconds; }
};

// Holds all state of one run. Its `make…` steps must run in the order `run` calls them, because
// later steps read earlier results (staff, accounts, materials, customers, item weights).
class Generator
{
public:
    // The history draws from a generator of its own, so the business is the same with it as
    // without it.
    Generator(Database &db, const GeneratorOptions &options)
        : m_db(db), m_opt(options), m_rng(options.seed), m_logRng(options.seed ^ 0x9e3779b97f4a7c15ULL)
    {
    }
    // Checks the options, generates every table and returns the number of rows written per table.
    GeneratorResult run();

private:
    void say(const QString &text)
    {
        // The progress callback is optional; without it, messages are dropped.
        if (m_opt.progress)
            m_opt.progress(text);
    }
    // Returns the writer for a table, creating it on the first call with the given space-separated
    // column list.
    RowWriter &writer(const char *table, const char *columns);
    void flushAll();

    // Names may repeat; callers that need distinct names retry until an unused one comes up.
    QString person() { return m_rng.pick(Vocab::surnames()) + m_rng.pick(Vocab::givenNames()); }
    QString digits(int n);
    QString mobile() { return m_rng.pick(Vocab::mobilePrefixes()) + digits(8); }
    // A fixed prefix followed by seven random digits.
    QString landline() { return QStringLiteral("0757-8") + digits(7); }
    QString place();
    QString anyDistrict();
    QString address();
    QString pickStaff(const char *dept);
    // One row of the history of changes, by a person of the department (its workstation) or,
    // without one, the manager A at the front desk.
    void logChange(const QDateTime &when, const char *dept, const QString &kind, const QString &key,
                   const QString &action, const QString &field, const QVariant &before,
                   const QVariant &after);
    // An order's way from its entry to its state, as the history tells it.
    void logOrder(const QString &number, const QDateTime &entered, State state, const QDate &end);
    // Draws `count` moments weighted by day; `weekends` sets how much Saturdays and Sundays are
    // damped.
    std::vector<Slot> timeline(int count, bool weekends);

    void makeStaff();
    void makeAccounts();
    void makeCompany();
    void makeLists();
    void makeMaterials();
    void makeSuppliers();
    void makeCustomers();
    QString topLevelName(QString *shortName, QString *type);
    Line makeLine(int item, const QString &shortName);
    int pickCustomer();
    void makeOrders();
    void makeReceipts();
    void makePurchases();
    void makeExpenses();
    void updateCustomers();

    Database &m_db;
    GeneratorOptions m_opt;
    Rng m_rng;
    Rng m_logRng;
    // Keyed by table name. Because it is a `std::map`, `flushAll` and the result iterate the
    // tables in name order.
    std::map<QString, std::unique_ptr<RowWriter>> m_writers;

    std::vector<Staff> m_staff;
    QStringList m_accounts; // 开户银行, used as 收入帐户 and 支出帐户
    std::vector<Material> m_materials;
    // Family name to indices into `m_materials`, filled while `makeMaterials` appends, so each
    // index stays valid.
    std::map<QString, std::vector<int>> m_materialsByFamily;
    // `m_workshops` are the payees for outsourced processing expenses; `m_suppliers` are used for
    // purchases and other supplier expenses.
    QStringList m_suppliers, m_workshops;
    QString m_landlord;
    std::vector<Customer> m_customers;
    // Built from ranks by `makeCustomers` and searched by `pickCustomer`.
    std::vector<double> m_customerWeights; // cumulative
    // One weight per sign item. `run` fills it before `makeCustomers` first draws lines.
    std::vector<double> m_itemWeights;
    std::vector<Receipt> m_receipts;
    std::map<std::pair<int, int>, qint64> m_monthlyPayments; // (customer, yyyymm) -> cents
};

RowWriter &Generator::writer(const char *table, const char *columns)
{
    const QString name = QString::fromUtf8(table);
    // A later call for a table already seen returns its existing writer and ignores the columns
    // argument.
    auto &w = m_writers[name];
    if (!w)
        w = std::make_unique<RowWriter>(m_db, name, QString::fromUtf8(columns).split(QLatin1Char(' ')));
    return *w;
}

void Generator::flushAll()
{
    // Called before every commit so that buffered rows are written inside the transaction being
    // committed.
    for (auto &[name, w] : m_writers)
        w->flush();
}

QString Generator::digits(int n)
{
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + m_rng.between(0, 9));
    return s;
}

// A city and district: mostly the shop's own city, sometimes a neighbouring one.
QString Generator::place()
{
    // Three in four places use the first city in the vocabulary. The others draw from index 1
    // upward, which needs at least two cities.
    if (m_rng.chance(0.75))
        return Vocab::cities().first() + m_rng.pick(Vocab::districts());
    const QStringList &cities = Vocab::cities();
    return cities.at(m_rng.between(1, int(cities.size()) - 1)) + m_rng.pick(Vocab::otherDistricts());
}

QString Generator::anyDistrict()
{
    return m_rng.chance(0.7) ? m_rng.pick(Vocab::districts()) : m_rng.pick(Vocab::otherDistricts());
}

QString Generator::address()
{
    // House numbers run from 1 to 388. In three of ten addresses a building and room follow, e.g.
    // "5栋" + "3" + "07".
    QString a = place() + m_rng.pick(Vocab::roads())
                + QString::number(m_rng.between(1, 388)) + QStringLiteral("号");
    if (m_rng.chance(0.3))
        a += QString::number(m_rng.between(1, 12)) + QStringLiteral("栋") + QString::number(m_rng.between(1, 9))
             + two(m_rng.between(1, 20));
    return a;
}

QString Generator::pickStaff(const char *dept)
{
    const QString d = QString::fromUtf8(dept);
    std::vector<int> in;
    for (int i = 0; i < int(m_staff.size()); ++i)
        if (m_staff[i].dept == d)
            in.push_back(i);
    // Falls back to the first staff member when the department has nobody. This draws from
    // `m_rng`, so it does shift the business data.
    return m_staff[in.empty() ? 0 : m_rng.pick(in)].name;
}

void Generator::logChange(const QDateTime &when, const char *dept, const QString &kind, const QString &key,
                          const QString &action, const QString &field, const QVariant &before,
                          const QVariant &after)
{
    // Departments with their own workstation. Any other department keeps the front-desk name.
    static const std::map<QString, QString> desks = {{QStringLiteral("财务部"), QStringLiteral("CAIWU-PC")},
                                                     {QStringLiteral("制作部"), QStringLiteral("CHEJIAN-PC")},
                                                     {QStringLiteral("业务部"), QStringLiteral("YEWU-PC")}};
    QString who = QStringLiteral("A");
    QString desk = QStringLiteral("QIANTAI-PC");
    if (dept) {
        const QString d = QString::fromUtf8(dept);
        std::vector<int> in;
        for (int i = 0; i < int(m_staff.size()); ++i)
            if (m_staff[i].dept == d)
                in.push_back(i);
        if (!in.empty())
            who = m_staff[m_logRng.pick(in)].name;
        desk = desks.count(d) ? desks.at(d) : desk;
    }
    writer("history",
           "changed_at user_name workstation object_kind object_key action field old_value new_value")
        .add({when, who, desk, kind, key, action, orNull(field), before, after});
}

void Generator::logOrder(const QString &number, const QDateTime &entered, State state, const QDate &end)
{
    const QString unprinted = QString::fromUtf8(kStateNames[Unprinted]);
    // Every order starts with a creation row by the front desk showing the unprinted state, even
    // orders whose final state is `NoState`.
    logChange(entered, nullptr, History::order, number, History::created, QStringLiteral("状态"), QVariant(),
              unprinted);
    if (state == NoState || state == Unprinted)
        return;
    QString was = unprinted;
    QDateTime when = entered;
    const QDateTime last(end, QTime(20, 0));
    // Moves the order to the next state a random number of days plus one minute to four hours
    // later. The time is capped at 20:00 on the end day and never goes before the previous step.
    // For instance, entered on day 10 at 14:00 with a draw of 3 days and 2 hours, the step lands
    // on day 13 at 16:00.
    auto move = [&](State to, int minDays, int maxDays, const char *dept) {
        const QDateTime next = std::min(
            last, when.addDays(m_logRng.between(minDays, maxDays)).addSecs(m_logRng.between(60, 4 * 3600)));
        when = std::max(when, next);
        const QString now = QString::fromUtf8(kStateNames[to]);
        logChange(when, dept, History::order, number, History::stateChanged, QStringLiteral("状态"), was,
                  now);
        was = now;
    };
    // About one order in twenty gets a delivery-date edit with no old or new value. It is stamped
    // a few minutes after entry and does not move `when` forward.
    if (m_logRng.chance(0.05))
        logChange(when.addSecs(m_logRng.between(60, 1800)), nullptr, History::order, number, History::edited,
                  QStringLiteral("交货日期"), QVariant(), QVariant());
    // Every state past unprinted is first printed on the entry day.
    move(Printed, 0, 0, nullptr);
    switch (state) {
    case Made:
    case Outsourced:
        move(state, 1, 3, "制作部");
        break;
    case Voided:
        move(Voided, 0, 5, nullptr);
        break;
    case Signed:
    case Posted:
    case Paid:
        // Delivered orders are signed first. Posted orders then get a posting step, and paid
        // orders go straight from signed to paid without one.
        move(Signed, 1, 7, "业务部");
        if (state == Posted)
            move(Posted, 1, 10, "财务部");
        if (state == Paid)
            move(Paid, 3, 40, "财务部");
        break;
    default:
        break;
    }
}

// Moments spread over the three years, busier towards the end and on weekdays, quiet around
// the Spring Festival; sorted, as documents are numbered in the order they are made.
std::vector<Slot> Generator::timeline(int count, bool weekends)
{
    const QDate start = startDate();
    const int days = int(start.daysTo(generatorEndDate())) + 1;
    std::vector<double> cumulative(days);
    double total = 0;
    for (int i = 0; i < days; ++i) {
        const QDate d = start.addDays(i);
        // Base weight rises linearly from 0.8 at the start to nearly 1.2 at the end. For instance,
        // a weekday mid-window in December weighs (0.8 + 0.2) × 1.2 = 1.2, while a February Sunday
        // at the start with `weekends` false weighs 0.8 × 0.05 × 0.5 = 0.02.
        double w = 0.8 + 0.4 * i / days;
        if (d.dayOfWeek() == 7)
            w *= weekends ? 0.4 : 0.05;
        else if (d.dayOfWeek() == 6)
            w *= weekends ? 0.8 : 0.3;
        if (d.month() == 2)
            w *= 0.5;
        else if (d.month() == 12 || d.month() == 1)
            w *= 1.2;
        total += w;
        cumulative[i] = total;
    }
    std::vector<Slot> moments(count);
    for (Slot &s : moments) {
        // Draws a point along the running total and finds the first day whose cumulative weight
        // exceeds it, so each day is chosen in proportion to its weight.
        const double r = m_rng.unit() * total;
        s.day = int(std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin());
        // Guards the case where the draw equals the total and `upper_bound` returns the end.
        s.day = std::min(s.day, days - 1);
        // Times run from 08:00:00 to 19:59:00.
        s.seconds = m_rng.between(8 * 3600, 19 * 3600 + 59 * 60);
    }
    // Sorted, so callers can number documents by month in the order they go through the list.
    std::sort(moments.begin(), moments.end());
    return moments;
}

void Generator::makeStaff()
{
    // Every department the other tables draw people from is staffed.
    const char *const fixed[][2] = {{"总经办", "经理"},   {"业务部", "业务员"}, {"业务部", "业务员"},
                                    {"设计部", "设计师"}, {"制作部", "师傅"},   {"制作部", "师傅"},
                                    {"安装部", "安装工"}, {"财务部", "会计"},   {"财务部", "出纳"}};
    const char *const extra[][2] = {{"业务部", "业务员"}, {"制作部", "师傅"}, {"安装部", "安装工"},
                                    {"设计部", "设计师"}, {"制作部", "学徒"}};
    // At least ten people, so all nine fixed roles are always filled; any beyond them get a random
    // extra role.
    const int count = m_rng.between(10, 20);
    RowWriter &w = writer("ygzl", "员工编号 员工姓名 性别 部门 职务 电话 手机 入职日期 身份证号 身份地址 备注");
    std::set<QString> names;
    for (int i = 0; i < count; ++i) {
        const auto &role = i < int(std::size(fixed)) ? fixed[i] : m_rng.pick(extra);
        QString name;
        // Draws again until the name is new, so staff names are unique.
        do
            name = person();
        while (!names.insert(name).second);
        m_staff.push_back({name, QString::fromUtf8(role[0])});
        const bool male = m_rng.chance(0.6);
        // The birth day falls within roughly 35 years after a fixed base day.
        const QDate birth = QDate(1970, 1, 1).addDays(m_rng.between(0, 365 * 35));
        // Resident ID: area, birth day, sequence whose last digit tells the sex, check character.
        QString id = QStringLiteral("440604") + birth.toString(QStringLiteral("yyyyMMdd")) + digits(2)
                     + QString::number(m_rng.between(0, 4) * 2 + (male ? 1 : 0));
        // Each of the first 17 digits is multiplied by its weight. The sum modulo 11 picks the
        // check character from the string below, so a sum of 200 (remainder 2) appends 'X'.
        static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int k = 0; k < 17; ++k)
            sum += (id.at(k).unicode() - '0') * weights[k];
        id += QLatin1Char("10X98765432"[sum % 11]);
        // Staff numbers follow the loop index, so the first person is YG001. Hire days lie 30 to
        // 3000 days before the end date.
        w.add({QStringLiteral("YG%1").arg(i + 1, 3, 10, QLatin1Char('0')), name,
               male ? QStringLiteral("男") : QStringLiteral("女"), m_staff.back().dept, QString::fromUtf8(role[1]),
               m_rng.chance(0.3) ? QVariant(landline()) : QVariant(), mobile(),
               generatorEndDate().addDays(-m_rng.between(30, 3000)), id,
               QStringLiteral("广东省") + address(), QVariant()});
    }
}

void Generator::makeAccounts()
{
    QStringList banks = {QStringLiteral("工商银行"), QStringLiteral("建设银行"), QStringLiteral("农业银行"),
                         QStringLiteral("中国银行"), QStringLiteral("招商银行"), QStringLiteral("农商银行")};
    // Shuffles the banks so each seed picks a different set.
    for (int i = int(banks.size()) - 1; i > 0; --i)
        banks.swapItemsAt(i, m_rng.between(0, i));
    // The total number of accounts, cash included, so 2 to 4 bank accounts follow. Both receipts
    // and expenses draw from `m_accounts`.
    const int count = m_rng.between(3, 5);
    RowWriter &w = writer("yxzl", "户名 开户银行 帐号 卡号 存款 银行地址");
    // The first staff member holds the accounts; with the fixed roles this is the manager.
    const QString owner = m_staff.front().name;
    // Small shops take most money in cash.
    m_accounts << QStringLiteral("现金");
    w.add({owner, QStringLiteral("现金"), QVariant(), QVariant(), double(m_rng.between(2000, 50000)), QVariant()});
    for (int i = 1; i < count; ++i) {
        m_accounts << banks[i];
        // The first bank account is registered to the company, the rest to the owner.
        w.add({i == 1 ? QStringLiteral("公司基本户") : owner, banks[i], digits(19), QStringLiteral("6222") + digits(15),
               double(m_rng.between(10000, 800000)), place() + banks[i].left(2) + QStringLiteral("支行")});
    }
}

void Generator::makeCompany()
{
    const QString city = Vocab::cities().first();
    const QString core = m_rng.pick(Vocab::brandCores());
    const QString name = city + core + QStringLiteral("广告有限公司");
    const QString addr = city + m_rng.pick(Vocab::districts()) + m_rng.pick(Vocab::roads())
                         + QString::number(m_rng.between(1, 200)) + QStringLiteral("号");
    const QString phone = landline();
    // The first digit is 1–9 and eight digits follow. The same number is used for the company QQ
    // and its mail address.
    const QString qq = QString::number(m_rng.between(1, 9)) + digits(8);
    // The statement has no WHERE, so it updates every row of 销货单位; if the table has no row,
    // nothing is stored.
    SqlQuery(m_db, QStringLiteral("UPDATE 销货单位 SET 中文名称 = :n, 中文简称 = :s, 英文名称 = :e, 公司地址 = :a, "
                                  "公司电话 = :p, 公司传真 = :f, 公司邮箱 = :m, 公司QQ = :q, 手机 = :h, 经营范围 = :b, "
                                  "单位名称 = :un, 纳税人识别号 = :t, 地址电话 = :ap, 开户行及帐号 = :k"))
        .bind(QStringLiteral("n"), name)
        .bind(QStringLiteral("un"), name)
        .bind(QStringLiteral("s"), core + QStringLiteral("广告"))
        .bind(QStringLiteral("e"), QStringLiteral("Advertising & Signage Co., Ltd."))
        .bind(QStringLiteral("a"), addr)
        .bind(QStringLiteral("p"), phone)
        .bind(QStringLiteral("f"), landline())
        .bind(QStringLiteral("m"), qq + QStringLiteral("@qq.com"))
        .bind(QStringLiteral("q"), qq)
        .bind(QStringLiteral("h"), mobile())
        .bind(QStringLiteral("b"), QStringLiteral("门头招牌、LED发光字、亚克力水晶字、灯箱、写真喷绘、标识标牌、展板展架的"
                                                  "设计制作与安装"))
        .bind(QStringLiteral("t"), QStringLiteral("91440604MA") + digits(7) + QLatin1Char('X'))
        .bind(QStringLiteral("ap"), addr + QLatin1Char(' ') + phone)
        .bind(QStringLiteral("k"), (m_accounts.size() > 1 ? m_accounts[1] : m_accounts[0]) + QLatin1Char(' ') + digits(19))
        .exec();
}

void Generator::makeLists()
{
    RowWriter &units = writer("cldw", "单位");
    for (const QString &u : Vocab::units())
        units.add({u});
    const QStringList *lists[] = {&Vocab::customerStates(), &Vocab::paymentMethods(), &Vocab::creditLevels(),
                                  &Vocab::importance(),     &Vocab::customerTypes(),  &Vocab::customerGrades(),
                                  &Vocab::customerSources()};
    // The attribute table stores one list per column, so it needs as many rows as the longest
    // list. Shorter lists are padded with NULL; for instance, with lists of 3 and 5 entries the
    // first column is NULL in rows 4 and 5.
    qsizetype rows = 0;
    for (const QStringList *l : lists)
        rows = std::max(rows, l->size());
    RowWriter &attrs = writer("客户属性", "客户状态 付款方式 信用等级 重要级别 客户类型 客户级别 客户来源");
    for (qsizetype i = 0; i < rows; ++i) {
        QVariantList row;
        for (const QStringList *l : lists)
            row << (i < l->size() ? QVariant(l->at(i)) : QVariant());
        attrs.add(row);
    }
}

void Generator::makeMaterials()
{
    RowWriter &w = writer("sp", "商品编号 名称 类别 规格型号 单位 产地 单位数量 进价 售价 含税单价 库存 库存下限 库存上限 "
                                "成本均价 成本总价 拼音码");
    const QStringList origins = {QStringLiteral("广州"), QStringLiteral("佛山"), QStringLiteral("东莞"),
                                 QStringLiteral("深圳"), QStringLiteral("浙江"), QStringLiteral("江苏")};
    std::set<QString> barcodes;
    int shopCode = 0;
    for (const Vocab::MaterialFamily &f : Vocab::materialFamilies()) {
        // A family without colours still yields one material per size, by using one empty colour.
        const QStringList colors = f.colors.isEmpty() ? QStringList{QString()} : f.colors;
        for (const QString &size : f.sizes) {
            for (const QString &color : colors) {
                Material m;
                if (f.barcode) {
                    // EAN-13 from a Chinese manufacturer prefix, with its check digit.
                    do {
                        QString code = QStringLiteral("69") + digits(10);
                        int sum = 0;
                        for (int k = 0; k < 12; ++k)
                            sum += (code.at(k).unicode() - '0') * (k % 2 ? 3 : 1);
                        // Digits are weighted 1 and 3 alternately, and the check digit brings the
                        // sum up to a multiple of ten. For instance, a sum of 87 gives 3, and a
                        // sum of 90 gives 0.
                        m.code = code + QChar(u'0' + (10 - sum % 10) % 10);
                    } while (!barcodes.insert(m.code).second);
                } else {
                    // Materials without a barcode are numbered in order: CL0001, CL0002, and so
                    // on.
                    m.code = QStringLiteral("CL%1").arg(++shopCode, 4, 10, QLatin1Char('0'));
                }
                m.name = f.name;
                m.category = f.category;
                m.model = color.isEmpty() ? size : size + QLatin1Char(' ') + color;
                m.unit = f.unit;
                m.color = color;
                m.origin = m_rng.pick(origins);
                // Families whose costs stay under 5 are priced to the cent, the rest to one
                // decimal place.
                m.cost = f.maxCost < 5 ? round2(m_rng.real(f.minCost, f.maxCost)) : round1(m_rng.real(f.minCost, f.maxCost));
                m_materialsByFamily[f.name].push_back(int(m_materials.size()));
                const double price = round1(m.cost * m_rng.real(1.25, 1.6));
                // Cheap items keep a minimum stock of 100–500, others of 2–20. The maximum is 5 to
                // 20 times the minimum, and one material in ten sits at or below its minimum.
                const int low = m.cost < 5 ? m_rng.between(100, 500) : m_rng.between(2, 20);
                const int high = low * m_rng.between(5, 20);
                const int stock = m_rng.chance(0.1) ? m_rng.between(0, low) : m_rng.between(low, high);
                // Sale price is 1.25 to 1.6 times cost; the price with tax adds 13 percent.
                w.add({m.code, m.name, m.category, m.model, m.unit, m.origin, 1.0, m.cost, price, round2(price * 1.13),
                       double(stock), double(low), double(high), m.cost, round2(stock * m.cost),
                       Vocab::pinyinInitials(m.name)});
                m_materials.push_back(m);
            }
        }
    }
}

void Generator::makeSuppliers()
{
    // Shared by suppliers and workshops, so no workshop repeats a supplier's name.
    std::set<QString> seen;
    const int count = m_rng.between(15, 30);
    while (int(m_suppliers.size()) < count) {
        const QString name = (m_rng.chance(0.6) ? m_rng.pick(Vocab::cities()) : QString()) + m_rng.pick(Vocab::brandCores())
                             + m_rng.pick(Vocab::supplierGoods()) + m_rng.pick(Vocab::supplierSuffixes());
        if (seen.insert(name).second)
            m_suppliers << name;
    }
    const QStringList trades = {QStringLiteral("广告制作厂"), QStringLiteral("喷绘中心"), QStringLiteral("不锈钢加工厂"),
                                QStringLiteral("雕刻厂"), QStringLiteral("钢结构工程队")};
    const int workshops = m_rng.between(3, 6);
    while (int(m_workshops.size()) < workshops) {
        const QString name = m_rng.pick(Vocab::brandCores()) + m_rng.pick(trades);
        if (seen.insert(name).second)
            m_workshops << name;
    }
    m_landlord = m_rng.pick(Vocab::surnames()) + (m_rng.chance(0.5) ? QStringLiteral("先生") : QStringLiteral("女士"));
}

QString Generator::topLevelName(QString *shortName, QString *type)
{
    const QString district = anyDistrict();
    const QString core = m_rng.pick(Vocab::brandCores());
    // The weights sum to 100: case 0 is a company, 1–3 and 5 are shops or persons, 4 is an
    // institution, 6 is a company with a full place in its name.
    switch (m_rng.weighted(std::vector<double>{35, 15, 12, 10, 10, 8, 10})) {
    case 0: {
        const QString industry = m_rng.pick(Vocab::industries());
        *shortName = core + (industry.size() <= 3 ? industry : industry.left(2));
        *type = QStringLiteral("企业");
        return (m_rng.chance(0.5) ? m_rng.pick(Vocab::cities()) : QString()) + core + industry + QStringLiteral("有限公司");
    }
    case 1: {
        const QString shop = m_rng.pick(Vocab::surnames()) + QStringLiteral("记") + m_rng.pick(Vocab::shopTypes());
        *shortName = shop;
        *type = QStringLiteral("个体");
        return district + shop;
    }
    case 2:
        *type = QStringLiteral("个体");
        return *shortName = core + m_rng.pick(Vocab::shopTypes());
    case 3: {
        const QString shop = core + m_rng.pick(Vocab::shopTypes());
        *shortName = shop;
        *type = QStringLiteral("个体");
        return shop + QStringLiteral("（") + district + QStringLiteral("店）");
    }
    case 4: {
        const QString name = fill(m_rng.pick(Vocab::institutions()), district);
        *shortName = name.mid(district.size());
        *type = name.contains(QStringLiteral("学")) ? QStringLiteral("学校")
                : name.contains(QStringLiteral("院")) ? QStringLiteral("医院")
                                                     : QStringLiteral("政府机关");
        return name;
    }
    case 5:
        *type = QStringLiteral("个人");
        return *shortName = person();
    default: {
        const QString industry = m_rng.pick(Vocab::industries());
        *shortName = core + (industry.size() <= 3 ? industry : industry.left(2));
        *type = QStringLiteral("企业");
        return place() + core + industry + QStringLiteral("有限公司");
    }
    }
}

Line Generator::makeLine(int item, const QString &shortName)
{
    const Vocab::SignItem &it = Vocab::signItems()[item];
    Line l;
    l.item = item;
    l.name = it.name;
    l.category = it.category;
    l.unit = it.unit;
    switch (it.quantity) {
    case Quantity::Area: {
        const double w = round1(m_rng.real(it.minA, it.maxA));
        const double h = round1(m_rng.real(it.minB, it.maxB));
        // Width and height are rounded to 0.1 m, and the area to 0.01. For instance, 2.5 × 1.2
        // gives model "2.5*1.2米" and quantity 3.0.
        l.model = QStringLiteral("%1*%2米").arg(w, 0, 'f', 1).arg(h, 0, 'f', 1);
        l.quantity = round2(w * h);
        break;
    }
    case Quantity::Chars:
    case Quantity::Count:
        l.model = m_rng.pick(it.models);
        // Items whose minimum is at least 100 are counted in hundreds. For instance, a range of
        // 100 to 500 gives 100, 200, … 500.
        l.quantity = it.minA >= 100 ? m_rng.between(int(it.minA) / 100, int(it.maxA) / 100) * 100.0
                                    : double(m_rng.between(int(it.minA), int(it.maxA)));
        break;
    case Quantity::Length:
        l.model = m_rng.pick(it.models);
        // Lengths come in half steps. For instance, a range of 1 to 3 draws 2 to 6 and halves it,
        // giving 1.0, 1.5, … 3.0.
        l.quantity = m_rng.between(int(it.minA * 2), int(it.maxA * 2)) / 2.0;
        break;
    }
    const double raw = m_rng.real(it.minPrice, it.maxPrice);
    // Prices are rounded to the cent below 5, to half a yuan below 100, and to 5 yuan above that;
    // for instance, a draw of 137.4 becomes 135.
    l.price = it.maxPrice < 5 ? round2(raw) : it.maxPrice < 100 ? std::round(raw * 2) / 2 : std::round(raw / 5) * 5;
    l.content = fill(m_rng.pick(it.contents), shortName);
    if (m_rng.chance(0.45))
        l.requirement = m_rng.pick(Vocab::requirements());
    static const std::vector<double> discountWeights = {55, 33, 8, 2, 2};
    static const double discounts[] = {0, 100, 90, 95, 85};
    // Index 0 (weight 55) means no discount and leaves the column null. Index 1 stores an explicit
    // 100, and the others give 90, 95 or 85.
    const int d = m_rng.weighted(discountWeights);
    if (d > 0)
        l.discount = discounts[d];
    l.cents = std::llround(l.quantity * l.price * (d > 0 ? discounts[d] : 100.0));
    // Most lines name the material they are made of, as a shop that scans its materials does.
    if (m_rng.chance(0.7) && !m_materials.empty()) {
        const QStringList &families = it.materials;
        const auto found =
            families.isEmpty() ? m_materialsByFamily.end() : m_materialsByFamily.find(m_rng.pick(families));
        // When the item names no families, or the chosen family has no materials, any material is
        // used.
        const int mi = found == m_materialsByFamily.end() ? m_rng.between(0, int(m_materials.size()) - 1)
                                                          : m_rng.pick(found->second);
        l.code = m_materials[mi].code;
    }
    return l;
}

void Generator::makeCustomers()
{
    const int n = m_opt.customers;
    m_customers.resize(n);
    // Most customers stand alone, some companies and shops have branches, a few branches have
    // outlets of their own. Parents always come before their children.
    std::vector<std::vector<int>> parents(5); // by level: who may have children
    std::vector<int> topLevel;
    std::set<QString> names;
    auto unique = [&](const QString &name, int attempt) {
        // After 20 failed attempts the attempt number is appended, e.g. the name plus "21". A
        // duplicate returns an empty string, which keeps the loop going.
        const QString candidate = attempt > 20 ? name + QString::number(attempt) : name;
        return names.insert(candidate).second ? candidate : QString();
    };
    for (int i = 0; i < n; ++i) {
        Customer &c = m_customers[i];
        c.psid = i + 1;
        // Levels 1 to 4 with weights 75, 18, 5 and 2. A level whose parent pool is still empty
        // drops to the highest level that has parents.
        int level = 1 + m_rng.weighted(std::vector<double>{75, 18, 5, 2});
        while (level > 1 && parents[level - 1].empty())
            --level;
        const std::vector<int> *from = level > 1 ? &parents[level - 1] : nullptr;
        // The first customer is always top-level, so for two or more customers `topLevel` is never
        // empty here. The parent comes from level-1 companies or shops, or from any top-level
        // customer when there are none.
        if (i == n - 1 && n >= 2 && parents[2].empty() && level == 1) {
            // Even a tiny database has a branch to show.
            level = 2;
            from = parents[1].empty() ? &topLevel : &parents[1];
        }
        c.level = level;
        if (level == 1) {
            for (int attempt = 0; c.name.isEmpty(); ++attempt) {
                QString shortName, type;
                c.name = unique(topLevelName(&shortName, &type), attempt);
                c.shortName = shortName;
                c.type = type;
            }
            topLevel.push_back(i);
        } else {
            c.parent = m_rng.pick(*from);
            const Customer &p = m_customers[c.parent];
            // Branches, their departments, and the people there who order.
            for (int attempt = 0; c.name.isEmpty(); ++attempt) {
                const QString suffix = level == 2 ? fill(m_rng.pick(Vocab::branchSuffixes()), anyDistrict(), m_rng.pick(Vocab::roads()))
                                       : level == 3 ? m_rng.pick(Vocab::departments())
                                                    : QStringLiteral("（%1）").arg(person());
                c.name = unique(p.name + suffix, attempt);
                // Level-2 branches extend the parent's short name with their suffix; departments
                // and persons keep the parent's short name.
                c.shortName = level == 2 ? p.shortName + suffix : p.shortName;
            }
            c.type = p.type;
        }
        if (level < 4 && (c.type == QStringLiteral("企业") || c.type == QStringLiteral("个体")))
            parents[level].push_back(i);
    }

    RowWriter &w = writer("cust", "psid fatherid 客户编号 客户名称 客户简称 客户地址 送货地址 联系人 联系电话 电话 手机 传真 邮箱 "
                                  "邮编 QQ 业务员 开单人员 发货方式 付款方式 信用等级 信用额度 交易金额 欠款金额 客户状态 客户类型 "
                                  "客户级别 重要级别 客户来源 责任业务员 付款客户 收款客户 无效客户");
    RowWriter &list =
        writer("cust_sp", "psid 客户名称 商品编号 名称 内容 规格型号 要求 类别 单位 数量 售价 折扣 金额");
    for (Customer &c : m_customers) {
        c.code = QStringLiteral("KH%1").arg(c.psid, 5, 10, QLatin1Char('0'));
        c.address = address();
        c.contact = person();
        c.phone = m_rng.chance(0.6) ? landline() : QString();
        c.mobile = mobile();
        c.salesman = pickStaff("业务部");
        c.clerk = m_rng.chance(0.7) ? pickStaff("设计部") : c.salesman;
        c.delivery = m_rng.pick(Vocab::deliveryMethods());
        c.payment = m_rng.pick(Vocab::paymentMethods());
        const QString fax = m_rng.chance(0.15) ? landline() : QString();
        const QString qq = m_rng.chance(0.3) ? QString::number(m_rng.between(1, 9)) + digits(m_rng.between(7, 9)) : QString();
        // Top-level customers get father id 0. Turnover and arrears start at zero and are set by
        // `updateCustomers`. Nine customers in ten get the first customer state.
        w.add({c.psid, c.parent < 0 ? 0 : m_customers[c.parent].psid, c.code, c.name, c.shortName,
               m_rng.chance(0.8) ? QVariant(c.address) : QVariant(address()), c.address, c.contact,
               c.phone.isEmpty() ? c.mobile : c.phone + QLatin1Char(' ') + c.mobile, orNull(c.phone), c.mobile,
               orNull(fax), qq.isEmpty() ? QVariant() : QVariant(qq + QStringLiteral("@qq.com")),
               m_rng.chance(0.3) ? QVariant(QStringLiteral("528") + digits(3)) : QVariant(), orNull(qq), c.salesman,
               c.clerk, c.delivery, c.payment, m_rng.pick(Vocab::creditLevels()), double(m_rng.between(0, 20) * 5000), 0.0,
               0.0, m_rng.chance(0.9) ? Vocab::customerStates().first() : m_rng.pick(Vocab::customerStates()), c.type,
               m_rng.pick(Vocab::customerGrades()), m_rng.pick(Vocab::importance()),
               m_rng.pick(Vocab::customerSources()), c.salesman, false, false, m_rng.chance(0.01)});

        // Each customer gets a working list of 1 to 4 lines, which orders later draw from.
        const int items = m_rng.between(1, 4);
        for (int k = 0; k < items; ++k) {
            Line l = makeLine(m_rng.weighted(m_itemWeights), c.shortName);
            list.add({c.psid, c.name, orNull(l.code), l.name, l.content, l.model, orNull(l.requirement),
                      l.category, l.unit, l.quantity, l.price, l.discount, l.cents / 100.0});
            c.workingList.push_back(std::move(l));
        }
    }

    // Some customers order far more than others.
    std::vector<int> rank(n);
    for (int i = 0; i < n; ++i)
        rank[i] = i;
    // Shuffles the ranks so popularity does not follow creation order.
    for (int i = n - 1; i > 0; --i)
        std::swap(rank[i], rank[m_rng.between(0, i)]);
    double total = 0;
    m_customerWeights.resize(n);
    for (int i = 0; i < n; ++i) {
        // Rank r weighs 1/(r+1)^0.7. The top customer weighs 1, while the tenth weighs about 0.2,
        // so it is drawn about a fifth as often.
        total += 1.0 / std::pow(rank[i] + 1.0, 0.7);
        m_customerWeights[i] = total;
    }
}

int Generator::pickCustomer()
{
    // Picks a point along the cumulative weights and takes the first customer past it, so each is
    // chosen in proportion to its weight.
    const double r = m_rng.unit() * m_customerWeights.back();
    const auto it = std::upper_bound(m_customerWeights.begin(), m_customerWeights.end(), r);
    return std::min(int(it - m_customerWeights.begin()), int(m_customerWeights.size()) - 1);
}

void Generator::makeOrders()
{
    const int count = m_opt.orders;
    const QDate start = startDate();
    const QDate end = generatorEndDate();
    const std::vector<Slot> moments = timeline(count, true);

    std::vector<State> states(count);
    int perState[StateCount] = {};
    for (int i = 0; i < count; ++i)
        ++perState[states[i] = stateForAge(m_rng, int(start.addDays(moments[i].day).daysTo(end)))];
    // Every state occurs, however small the database, so every window has something to show.
    for (int s = 0; s < StateCount && count >= StateCount; ++s) {
        while (perState[s] == 0) {
            const int i = m_rng.between(0, count - 1);
            if (perState[states[i]] > 1) {
                --perState[states[i]];
                states[i] = State(s);
                ++perState[s];
            }
        }
    }

    RowWriter &shd = writer("shd", "送货单号 客户名称 客户编号 送货地址 联系电话 联系人 手机 送货车牌 开单人员 业务员 录入人员 "
                                   "录入时间 日期 日期2 交货日期 发货方式 付款方式 采购单号 总金额 大写金额 已收金额 状态 "
                                   "签回人员 签回时间 订单制作 质检 质检员 选择 业务选择 备注 fatherid");
    RowWriter &lines = writer(
        "shdsp", "id 送货单号 客户名称 商品编号 名称 内容 规格型号 要求 类别 单位 数量 售价 折扣 金额 备注");
    RowWriter &goods = writer("cp", "业务单号 客户名称 成品名称 内容 规格型号 要求 单位 数量 送货 送货日期 选择");
    RowWriter &usage = writer("zzcl", "日期 业务单号 商品编号 名称 规格型号 单位 数量 进价 金额 制作人1 制作人2");

    const QString made = QStringLiteral("已制作");
    const QString outsourced = QStringLiteral("外发生产");
    const QString operatorA = QStringLiteral("A");
    const QString plates = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
    // Progress is reported about ten times per run.
    const int step = std::max(1, count / 10);
    int month = 0, seq = 0;
    std::vector<Line> orderLines;
    auto t = std::make_unique<Transaction>(m_db);
    for (int i = 0; i < count; ++i) {
        // Every `ordersPerCommit` orders, the buffered rows are flushed and committed and a new
        // transaction starts, so no single transaction holds all orders.
        if (i > 0 && i % m_opt.ordersPerCommit == 0) {
            flushAll();
            t->commit();
            t.reset();
            t = std::make_unique<Transaction>(m_db);
        }
        if (i > 0 && i % step == 0)
            say(QStringLiteral("订单 %1 / %2").arg(i).arg(count));

        const Slot &slot = moments[i];
        const QDate day = start.addDays(slot.day);
        const State state = states[i];
        const int ym = day.year() * 100 + day.month();
        // The sequence restarts at 1 when the month changes. This numbers orders correctly only
        // because `moments` is sorted by time.
        seq = ym == month ? seq + 1 : 1;
        month = ym;
        const QString number = monthlyNumber(QString(), day.year(), day.month(), seq);
        const int ci = pickCustomer();
        Customer &c = m_customers[ci];

        orderLines.clear();
        int lineCount = 1;
        // One line plus a coin toss for each of eight more, giving 1 to 9 lines and about 5 on
        // average.
        for (int k = 0; k < 8; ++k)
            lineCount += m_rng.chance(0.5) ? 1 : 0;
        qint64 total = 0;
        for (int k = 0; k < lineCount; ++k) {
            // Repeat customers often order what is on their working list again.
            if (m_rng.chance(0.3))
                orderLines.push_back(m_rng.pick(c.workingList));
            else
                orderLines.push_back(makeLine(m_rng.weighted(m_itemWeights), c.shortName));
            total += orderLines.back().cents;
        }

        // Production is fixed for made and outsourced orders. Delivered orders are 85 percent made
        // in-house. Of the rest, half get an empty string and half stay null, and both count as
        // not produced.
        QVariant production;
        if (state == Made)
            production = made;
        else if (state == Outsourced)
            production = outsourced;
        else if (delivered(state))
            production = m_rng.chance(0.85) ? made : outsourced;
        else if (m_rng.chance(0.5))
            production = QString();
        const bool produced = !production.isNull() && !production.toString().isEmpty();

        qint64 paid = 0;
        if (state == Paid)
            paid = total;
        else if (state == Posted && total >= 200 && m_rng.chance(0.2))
            paid = std::llround(total * m_rng.real(0.3, 0.7) / 100.0) * 100;
        // Voided orders count toward neither a customer's turnover nor what it has paid.
        if (state != Voided) {
            c.totalCents += total;
            c.paidCents += paid;
        }
        if (paid > 0) {
            // Close to half of paid orders are settled monthly: their sums collect per customer
            // and month and become one receipt in `makeReceipts`. The rest get their own receipt
            // 0–30 days after the order.
            if (state == Paid && m_rng.chance(0.45)) {
                m_monthlyPayments[{ci, ym}] += paid;
            } else {
                Receipt r;
                r.day = minDate(day.addDays(m_rng.between(0, 30)), end);
                r.seconds = m_rng.between(9 * 3600, 18 * 3600);
                r.customer = ci;
                r.cents = r.writtenOff = paid;
                r.order = number;
                r.project = state == Paid ? QStringLiteral("货款") : QStringLiteral("部分货款");
                r.state = QStringLiteral("已核销");
                m_receipts.push_back(r);
            }
        }

        QVariant signer, signedAt;
        if (delivered(state)) {
            signer = m_rng.chance(0.7) ? c.contact : person();
            signedAt = stamp(minDate(day.addDays(m_rng.between(1, 7)), end), m_rng.between(9 * 3600, 19 * 3600));
        }
        QString plate;
        if (c.delivery == QStringLiteral("送货上门") || c.delivery == QStringLiteral("安装队送货"))
            plate = QStringLiteral("粤E") + plates.at(m_rng.between(0, int(plates.size()) - 1)) + digits(4);
        QString po;
        if (m_rng.chance(0.05))
            po = QStringLiteral("PO") + QString::number(ym % 10000) + digits(4);
        QString remark;
        if (m_rng.chance(0.15))
            remark = m_rng.pick(Vocab::orderRemarks());

        // The order total is also written in Chinese capitals. The 状态 column is null for orders
        // without a state.
        shd.add({number, c.name, c.code, c.address, c.phone.isEmpty() ? c.mobile : c.phone, c.contact, c.mobile,
                 orNull(plate), c.clerk, c.salesman, operatorA, stamp(day, slot.seconds), chineseDate(day),
                 QDateTime(day, QTime(0, 0)), chineseDate(day.addDays(m_rng.between(1, 10))), c.delivery, c.payment,
                 orNull(po), money(total), QStringLiteral("人民币") + AmountInCapitals(total / 100.0), money(paid),
                 kStateNames[state] ? QVariant(QString::fromUtf8(kStateNames[state])) : QVariant(), signer, signedAt,
                 production, produced ? QVariant(m_rng.chance(0.97) ? QStringLiteral("合格") : QStringLiteral("返工后合格")) : QVariant(),
                 produced ? QVariant(pickStaff("制作部")) : QVariant(), false, false, orNull(remark), c.psid});

        logOrder(number, at(day, slot.seconds), state, end);

        for (int k = 0; k < int(orderLines.size()); ++k) {
            const Line &l = orderLines[k];
            lines.add({k + 1, number, c.name, orNull(l.code), l.name, l.content, l.model,
                       orNull(l.requirement), l.category, l.unit, l.quantity, l.price, l.discount,
                       money(l.cents), QVariant()});
        }

        // Finished-goods and material-use rows exist only for orders with real production.
        if (!produced)
            continue;
        for (const Line &l : orderLines) {
            QVariant shipped, shippedAt;
            // Lines of delivered orders are always shipped, and the others are shipped one time in
            // five. Two shipments in a hundred end up returned, which is logged after the delivery
            // row.
            if (delivered(state) || m_rng.chance(0.2)) {
                shipped = m_rng.chance(0.98) ? QStringLiteral("已送货") : QStringLiteral("已退货");
                shippedAt = at(minDate(day.addDays(m_rng.between(1, 7)), end), m_rng.between(8 * 3600, 19 * 3600));
            }
            goods.add({number, c.name, l.name, l.content, l.model, orNull(l.requirement), l.unit, l.quantity, shipped,
                       shippedAt, false});
            if (!shipped.isNull()) {
                const bool back = shipped.toString() == QStringLiteral("已退货");
                logChange(shippedAt.toDateTime(), "业务部", History::finishedGood, number, History::delivered,
                          l.name, QVariant(), QStringLiteral("已送货"));
                if (back)
                    logChange(shippedAt.toDateTime().addDays(m_logRng.between(1, 5)), "业务部",
                              History::finishedGood, number, History::returned, l.name,
                              QStringLiteral("已送货"), shipped);
            }
        }
        // Outsourced orders and about 60 percent of the others record no material use.
        if (state == Outsourced || !m_rng.chance(0.4))
            continue;
        // Material families come from the item of the order's first line only.
        const QStringList &families = Vocab::signItems()[orderLines.front().item].materials;
        const int uses = m_rng.between(1, 3);
        for (int k = 0; k < uses; ++k) {
            int mi;
            const auto found = families.isEmpty() ? m_materialsByFamily.end()
                                                  : m_materialsByFamily.find(m_rng.pick(families));
            mi = found == m_materialsByFamily.end() ? m_rng.between(0, int(m_materials.size()) - 1) : m_rng.pick(found->second);
            const Material &m = m_materials[mi];
            double qty;
            // Cheap materials are used by the tens or hundreds, materials sold by metre or square
            // metre in 0.1 steps up to 30, and others one to five at a time.
            if (m.cost < 5)
                qty = m_rng.between(10, 300);
            else if (m.unit == QStringLiteral("米") || m.unit == QStringLiteral("平方"))
                qty = round1(m_rng.real(1, 30));
            else
                qty = m_rng.between(1, 5);
            usage.add({minDate(day.addDays(m_rng.between(0, 3)), end), number, m.code, m.name, m.model, m.unit, qty, m.cost,
                       round2(qty * m.cost), pickStaff("制作部"), m_rng.chance(0.4) ? QVariant(pickStaff("制作部")) : QVariant()});
        }
    }
    // Flushes and commits the last batch that the loop left open.
    flushAll();
    t->commit();
    say(QStringLiteral("订单 %1 / %1").arg(count));
}

void Generator::makeReceipts()
{
    const QDate end = generatorEndDate();
    for (const auto &[key, cents] : m_monthlyPayments) {
        // Settled at the start of the following month.
        const QDate first(key.second / 100, key.second % 100, 1);
        Receipt r;
        // Dated within the first fifteen days of the next month, but no later than the end date.
        r.day = minDate(first.addMonths(1).addDays(m_rng.between(0, 14)), end);
        r.seconds = m_rng.between(9 * 3600, 18 * 3600);
        r.customer = key.first;
        r.cents = r.writtenOff = cents;
        r.project = QStringLiteral("月结货款");
        r.state = QStringLiteral("已核销");
        m_receipts.push_back(r);
    }
    // Deposits and advances not yet set against any order.
    const int advances = std::max(3, m_opt.orders / 100);
    const QStringList open = {QString(), QStringLiteral("已打印"), QStringLiteral("已审核")};
    const std::vector<Slot> moments = timeline(advances, false);
    for (const Slot &s : moments) {
        Receipt r;
        r.day = startDate().addDays(s.day);
        r.seconds = s.seconds;
        r.customer = pickCustomer();
        r.cents = m_rng.between(2, 50) * 10000;
        r.project = m_rng.chance(0.5) ? QStringLiteral("定金") : QStringLiteral("预收款");
        r.state = m_rng.pick(open);
        m_receipts.push_back(r);
    }
    // Stable, so receipts stamped at the same moment keep the order they were added in.
    std::stable_sort(m_receipts.begin(), m_receipts.end(), [](const Receipt &a, const Receipt &b) {
        return a.day != b.day ? a.day < b.day : a.seconds < b.seconds;
    });
    RowWriter &w = writer("ywsk", "日期 客户名称 金额 已核销 收入帐户 收款人 业务单号 项目 应收款 实收款 备注 状态 选择 收款选择");
    int number = 0;
    for (const Receipt &r : m_receipts) {
        const Customer &c = m_customers[r.customer];
        w.add({at(r.day, r.seconds), c.name, money(r.cents), money(r.writtenOff), m_rng.pick(m_accounts),
               pickStaff("财务部"), orNull(r.order), r.project, money(r.cents), money(r.cents), QVariant(), r.state, false,
               false});
        // The receipts are numbered in the order written.
        const QString key = QString::number(++number);
        const QDateTime saved = at(r.day, r.seconds);
        const QString amount = QString::number(r.cents / 100.0, 'f', 2);
        logChange(saved, "财务部", History::receipt, key, History::created, QStringLiteral("金额"),
                  QVariant(), amount);
        if (r.writtenOff > 0) {
            // The write-off is logged ten minutes to three days after the receipt. It appears on
            // the receipt and, when the receipt names an order, on that order as well.
            const QDateTime settled = saved.addSecs(m_logRng.between(600, 3 * 24 * 3600));
            const QString order = r.order.isEmpty() ? QStringLiteral("（月结）") : r.order;
            logChange(settled, "财务部", History::receipt, key, History::writtenOff,
                      History::order + QLatin1Char(' ') + order, QStringLiteral("0.00"),
                      QString::number(r.writtenOff / 100.0, 'f', 2));
            if (!r.order.isEmpty())
                logChange(settled, "财务部", History::order, r.order, History::writtenOff,
                          History::receipt + QLatin1Char(' ') + key, QStringLiteral("0.00"),
                          QString::number(r.writtenOff / 100.0, 'f', 2));
        } else if (r.state == QStringLiteral("已审核")) {
            logChange(saved.addDays(m_logRng.between(0, 5)), nullptr, History::receipt, key,
                      History::approved, QStringLiteral("状态"), QVariant(), r.state);
        }
    }
}

void Generator::makePurchases()
{
    const QDate end = generatorEndDate();
    // At least five purchases, one per forty orders beyond that.
    const int count = std::max(5, m_opt.orders / 40);
    const std::vector<Slot> moments = timeline(count, false);
    RowWriter &head = writer("purM", "单据编号 日期 供应商 仓库名称 工号 状态");
    RowWriter &body = writer("purD", "单据编号 商品编号 名称 规格型号 类别 产地 颜色 单位 数量 进价 折扣 金额 备注");
    int month = 0, seq = 0;
    for (const Slot &s : moments) {
        const QDate day = startDate().addDays(s.day);
        const int ym = day.year() * 100 + day.month();
        seq = ym == month ? seq + 1 : 1;
        month = ym;
        const QString number = monthlyNumber(QStringLiteral("JH"), day.year(), day.month(), seq);
        // Purchases more than 20 days old are almost always posted; recent ones only about a third
        // of the time.
        const bool posted = day.daysTo(end) > 20 ? m_rng.chance(0.97) : m_rng.chance(0.3);
        head.add({number, day, m_rng.pick(m_suppliers), m_rng.chance(0.8) ? QStringLiteral("主仓库") : QStringLiteral("材料仓"),
                  QStringLiteral("A"), posted ? QStringLiteral("已过账") : QString()});
        if (posted)
            logChange(at(day, s.seconds), nullptr, History::purchase, number, History::posted,
                      QStringLiteral("状态"), QVariant(), QStringLiteral("已过账"));
        const int lines = m_rng.between(1, 8);
        for (int k = 0; k < lines; ++k) {
            const Material &m = m_rng.pick(m_materials);
            // Cheap materials are bought 100 to 2000 at a time, others 1 to 50.
            const double qty = m.cost < 5 ? m_rng.between(1, 20) * 100.0 : double(m_rng.between(1, 50));
            const double cost = round2(m.cost * m_rng.real(0.95, 1.05));
            const bool discounted = m_rng.chance(0.1);
            const double discount = discounted ? 95.0 : 100.0;
            // Half the undiscounted lines leave the discount column null. The amount always
            // applies the discount, e.g. 100 × 2.00 at 95 gives 190.00.
            body.add({number, m.code, m.name, m.model, m.category, m.origin, orNull(m.color), m.unit, qty, cost,
                      m_rng.chance(0.5) || discounted ? QVariant(discount) : QVariant(), round2(qty * cost * discount / 100),
                      QVariant()});
        }
    }
}

void Generator::makeExpenses()
{
    const QDate end = generatorEndDate();
    std::vector<double> weights;
    for (const Vocab::ExpenseItem &e : Vocab::expenseItems())
        weights.push_back(e.weight);
    const QStringList utilities = {QStringLiteral("供电局"), QStringLiteral("自来水公司")};
    const QStringList logistics = {QStringLiteral("顺丰速运"), QStringLiteral("德邦物流"), QStringLiteral("货拉拉"),
                                   QStringLiteral("安能物流"), QStringLiteral("中通快递")};
    const QStringList fuel = {QStringLiteral("中国石化加油站"), QStringLiteral("中国石油加油站")};
    const QStringList telecom = {QStringLiteral("中国电信"), QStringLiteral("中国移动"), QStringLiteral("中国联通")};

    // zcdj holds the few entries still being keyed in, zcdjM the posted ledger.
    for (const bool ledger : {true, false}) {
        const int count = ledger ? std::max(30, m_opt.orders / 20) : m_rng.between(8, 20);
        std::vector<Slot> moments = timeline(count, false);
        // Open entries are all moved into the last 21 days and sorted again.
        if (!ledger)
            for (Slot &s : moments)
                s.day = int(startDate().daysTo(end)) - m_rng.between(0, 20);
        std::sort(moments.begin(), moments.end());
        RowWriter &w = ledger ? writer("zcdjM", "支出类型 日期 供应商 支出项目 数量 单位 单价 金额 已付金额 支出帐户 支出人 备注 审核")
                              : writer("zcdj", "支出类型 日期 供应商 支出项目 数量 单位 单价 金额 已付金额 支出帐户 支出人 备注");
        int booked = 0;
        for (const Slot &s : moments) {
            const QDate day = startDate().addDays(s.day);
            const Vocab::ExpenseItem &e = Vocab::expenseItems()[m_rng.weighted(weights)];
            QString payee;
            switch (e.payee) {
            case Vocab::Payee::Supplier:
                payee = e.name == QStringLiteral("外发加工费") ? m_rng.pick(m_workshops) : m_rng.pick(m_suppliers);
                break;
            case Vocab::Payee::Landlord: payee = m_landlord; break;
            case Vocab::Payee::Utility: payee = m_rng.pick(utilities); break;
            case Vocab::Payee::Staff: payee = m_rng.pick(m_staff).name; break;
            case Vocab::Payee::Logistics: payee = m_rng.pick(logistics); break;
            case Vocab::Payee::Fuel: payee = m_rng.pick(fuel); break;
            case Vocab::Payee::Shop: payee = m_rng.pick(Vocab::brandCores()) + m_rng.pick(Vocab::shopTypes()); break;
            case Vocab::Payee::Telecom: payee = m_rng.pick(telecom); break;
            case Vocab::Payee::Tax: payee = QStringLiteral("税务局"); break;
            }
            const double raw = m_rng.real(e.minAmount, e.maxAmount);
            // Amounts of 100 or more are whole yuan; smaller ones go in half-yuan steps. For
            // instance, a draw of 37.3 gives 75 × 50 = 3750 cents.
            const qint64 cents = raw >= 100 ? std::llround(raw) * 100 : std::llround(raw * 2) * 50;
            const bool settled = m_rng.chance(0.8);
            // An unsettled expense is half paid in three of ten cases, rounded down to whole yuan:
            // 3750 cents gives 1800. Otherwise nothing is paid.
            const qint64 paid = settled ? cents : m_rng.chance(0.3) ? cents / 200 * 100 : 0;
            QVariantList row = {settled ? QStringLiteral("已付款") : QStringLiteral("未付款"), at(day, s.seconds), payee, e.name,
                                1.0, QStringLiteral("项"), money(cents), money(cents), money(paid), m_rng.pick(m_accounts),
                                pickStaff(m_rng.chance(0.7) ? "财务部" : "总经办"), QVariant()};
            if (ledger)
                row << (day.daysTo(end) > 7 && m_rng.chance(0.9) ? QStringLiteral("已审核") : QString());
            w.add(row);
            if (ledger) {
                // The book is numbered in the order written.
                const QString key = QString::number(++booked);
                logChange(at(day, s.seconds), "财务部", History::expense, key, History::posted,
                          QStringLiteral("金额"), QVariant(), QString::number(cents / 100.0, 'f', 2));
                // The audit field is the last column, so an approval is logged only for audited
                // entries.
                if (!row.last().toString().isEmpty())
                    logChange(at(day, s.seconds).addDays(m_logRng.between(1, 7)), nullptr, History::expense,
                              key, History::approved, QStringLiteral("审核"), QString(), row.last());
            }
        }
    }
}

void Generator::updateCustomers()
{
    QSqlQuery q(m_db.handle());
    if (!q.prepare(QStringLiteral("UPDATE cust SET 交易金额 = ?, 欠款金额 = ? WHERE psid = ?")))
        throw DbError(q.lastError().text());
    for (const Customer &c : m_customers) {
        // Customers without orders keep the zeros written by `makeCustomers`.
        if (c.totalCents == 0)
            continue;
        q.bindValue(0, c.totalCents / 100.0);
        // Arrears are turnover minus what was paid, counting only orders that were not voided.
        q.bindValue(1, (c.totalCents - c.paidCents) / 100.0);
        q.bindValue(2, c.psid);
        if (!q.exec())
            throw DbError(q.lastError().text());
    }
    // Keys were given explicitly, so the identity has to be told where to continue.
    if (m_db.dialect().isPostgres())
        m_db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('cust', 'psid'), (SELECT MAX(psid) FROM cust))"));
}

GeneratorResult Generator::run()
{
    // Needs at least one customer, a non-negative order count and a commit size of at least one.
    if (m_opt.customers < 1 || m_opt.orders < 0 || m_opt.ordersPerCommit < 1)
        throw DbError(QStringLiteral("客户数至少为 1，订单数不能为负。"));
    for (const Vocab::SignItem &it : Vocab::signItems())
        m_itemWeights.push_back(it.weight);
    const bool sqlite = m_db.engine() == Engine::SQLite;
    QVariant synchronous;
    if (sqlite) {
        // A generated database is thrown away if the run fails; no need to sync every commit.
        synchronous = m_db.scalar(QStringLiteral("PRAGMA synchronous"));
        m_db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // A negative cache size is taken as KiB, so this asks for roughly 200 MB of page cache.
        m_db.exec(QStringLiteral("PRAGMA cache_size = -200000"));
    }
    {
        Transaction t(m_db);
        // Staff come first because accounts, customers and the history draw on them. Materials
        // must exist before customers draw lines, and suppliers before purchases and expenses.
        makeStaff();
        makeAccounts();
        makeCompany();
        makeLists();
        makeMaterials();
        makeSuppliers();
        makeCustomers();
        flushAll();
        t.commit();
    }
    say(QStringLiteral("客户 %1 个，材料 %2 种").arg(m_customers.size()).arg(m_materials.size()));
    makeOrders();
    {
        Transaction t(m_db);
        makeReceipts();
        makePurchases();
        makeExpenses();
        flushAll();
        // Runs after the flush so that the customer rows it updates are already written.
        updateCustomers();
        t.commit();
    }
    if (sqlite)
        m_db.exec(QStringLiteral("PRAGMA synchronous = %1").arg(synchronous.toInt()));

    GeneratorResult result;
    // Reports the rows each writer wrote, by table name.
    for (const auto &[name, w] : m_writers)
        result.rows[name] = w->rowsWritten();
    return result;
}

} // namespace

QDate generatorEndDate()
{
    // A fixed end date, so the generated data never depends on the day of the run.
    return QDate(2026, 11, 30);
}

QString monthlyNumber(const QString &prefix, int year, int month, int seq)
{
    // Prefix, year, two-digit month and a sequence of four digits, widened to five past 9999. For
    // instance, month 3 with sequence 7 ends in "030007".
    return prefix + QStringLiteral("%1%2%3").arg(year).arg(two(month)).arg(seq, seq > 9999 ? 5 : 4, 10, QLatin1Char('0'));
}

GeneratorResult generateData(Database &db, const GeneratorOptions &options)
{
    // Each call uses a fresh generator, so equal options and seed yield the same data.
    return Generator(db, options).run();
}
