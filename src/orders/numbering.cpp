#include "orders/numbering.h"

#include "db/database.h"

namespace {

const QString kMonthly = QStringLiteral("每月从1开始");
const QString kDaily = QStringLiteral("每天从1开始");

// The highest sequence among the stored numbers of the running numbering: `prefix` followed by
// the four-digit sequence, or five digits past 9999, written as formatSequence() writes it; -1
// when there is none. A number of another length belongs to another mode (a monthly prefix is
// the start of every daily number of that month) and is left alone. `also` narrows the rows
// further, with its own parameters.
int highestSequence(Database &db, const QString &table, const QString &column, const QString &prefix,
                    const QString &also = {}, const QVariantMap &alsoParams = {})
{
    const int n = prefix.size();
    // The range lets the unique index find the candidates; the exact test is below.
    SqlQuery q(db,
               QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= :lo AND %1 <= :hi AND substr(%1, 1, :n) = :p "
                              "AND length(%1) IN (:n4, :n5)%3 ORDER BY length(%1) DESC, %1 DESC")
                   .arg(column, table, also.isEmpty() ? QString() : QStringLiteral(" AND ") + also));
    QVariantMap params = alsoParams;
    params.insert({{QStringLiteral("lo"), prefix + QStringLiteral("0000")},
                   {QStringLiteral("hi"), prefix + QStringLiteral("99999")},
                   {QStringLiteral("n"), n},
                   {QStringLiteral("p"), prefix},
                   {QStringLiteral("n4"), n + 4},
                   {QStringLiteral("n5"), n + 5}});
    q.bind(params).exec();
    while (q.next()) {
        const QString sequence = q.value(0).toString().mid(n);
        bool ok = false;
        const int seq = sequence.toInt(&ok);
        if (ok && seq > 0 && formatSequence(seq) == sequence)
            return seq;
    }
    return -1;
}

} // namespace

QString formatSequence(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString orderPrefix(const NumberingSettings &settings, const QDate &today)
{
    if (settings.mode == kMonthly)
        return today.toString(QStringLiteral("yyyyMM"));
    if (settings.mode == kDaily)
        return today.toString(QStringLiteral("yyyyMMdd"));
    return settings.customPrefix;
}

QString orderDateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy年MM月dd日"));
}

OrderNumbering::OrderNumbering(Database &db, NumberingSettings settings, std::function<QDate()> today)
    : m_db(db), m_settings(std::move(settings)), m_today(std::move(today))
{
}

void OrderNumbering::ensureCounterRow()
{
    if (m_db.scalar(QStringLiteral("SELECT count(*) FROM djno")).toInt() == 0)
        m_db.exec(QStringLiteral("INSERT INTO djno (送货单日期, 送货单号, 进仓单日期, 进仓单号) VALUES ('', 1, '', 0)"));
}

int OrderNumbering::counter(const QString &column, bool lock)
{
    return m_db
        .scalar(QStringLiteral("SELECT %1 FROM djno ORDER BY rid%2").arg(column, lock ? m_db.dialect().forUpdate() : QString()))
        .toInt();
}

QString OrderNumbering::ProposeOrderNumber()
{
    const QDate today = m_today();
    const QString prefix = orderPrefix(m_settings, today);
    Transaction t(m_db);
    ensureCounterRow();
    const QString running =
        m_db.scalar(QStringLiteral("SELECT 送货单日期 FROM djno ORDER BY rid%1").arg(m_db.dialect().forUpdate())).toString();
    if (running.trimmed() != prefix.trimmed())
        m_db.exec(QStringLiteral("UPDATE djno SET 送货单日期 = :p, 送货单号 = 1"), {{QStringLiteral("p"), prefix}});
    // Keep the counter in step with the orders stored under this prefix, whatever their order
    // date (a back-dated order or a copy keeps an older one): forward past numbers it missed,
    // back to just above the newest when that was deleted. After the reset it moves past the
    // numbers of an earlier run of the prefix (a mode switched back the same day). So the
    // proposal is a number no order carries.
    const int highest = highestSequence(m_db, QStringLiteral("shd"), QStringLiteral("送货单号"), prefix);
    if (highest >= 0)
        m_db.exec(QStringLiteral("UPDATE djno SET 送货单号 = :s"), {{QStringLiteral("s"), highest + 1}});
    const int n = counter(QStringLiteral("送货单号"), false);
    t.commit();
    m_prefix = prefix;
    return prefix + formatSequence(n);
}

QString OrderNumbering::ConfirmOrderNumber(const QString &displayed)
{
    // The prefix is the one shown; without a proposal of our own, it is what precedes the
    // four-digit sequence of the displayed number.
    QString prefix = m_prefix;
    if (prefix.isNull() || !displayed.startsWith(prefix))
        prefix = displayed.size() >= 4 ? displayed.chopped(4) : orderPrefix(m_settings, m_today());
    m_prefix = prefix;
    // The counter row lock (or SQLite's write lock of the saving transaction) holds until commit.
    int c = counter(QStringLiteral("送货单号"), true);
    if (c < 1)
        c = 1;
    while (m_db.scalar(QStringLiteral("SELECT count(*) FROM shd WHERE 送货单号 = :n"),
                       {{QStringLiteral("n"), m_prefix + formatSequence(c)}})
               .toInt() > 0)
        ++c;
    m_confirmed = c;
    return m_prefix + formatSequence(c);
}

void OrderNumbering::AdvanceOrderCounter()
{
    const int current = counter(QStringLiteral("送货单号"), true);
    m_db.exec(QStringLiteral("UPDATE djno SET 送货单号 = :s"), {{QStringLiteral("s"), std::max(current, m_confirmed) + 1}});
}

QString OrderNumbering::NextPurchaseNumber()
{
    const QString month = m_today().toString(QStringLiteral("yyyyMM"));
    const QString prefix = QStringLiteral("JH") + month;
    Transaction t(m_db);
    ensureCounterRow();
    const int consumed = counter(QStringLiteral("进仓单号"), true) + 1;
    m_db.exec(QStringLiteral("UPDATE djno SET 进仓单号 = :s"), {{QStringLiteral("s"), consumed}});
    const QString running = m_db.scalar(QStringLiteral("SELECT 进仓单日期 FROM djno ORDER BY rid")).toString();
    if (running.trimmed() != month) {
        m_db.exec(QStringLiteral("UPDATE djno SET 进仓单日期 = :m, 进仓单号 = 1"), {{QStringLiteral("m"), month}});
        t.commit();
        return prefix + formatSequence(1);
    }
    const int highest = highestSequence(m_db, QStringLiteral("purM"), QStringLiteral("单据编号"), prefix,
                                        QStringLiteral("日期 = :d"), {{QStringLiteral("d"), m_today()}});
    if (highest >= 0)
        m_db.exec(QStringLiteral("UPDATE djno SET 进仓单号 = :s"), {{QStringLiteral("s"), highest + 1}});
    int n = counter(QStringLiteral("进仓单号"), false);
    // A number already stored this month (by an abandoned repair or another workstation) is skipped.
    while (m_db.scalar(QStringLiteral("SELECT count(*) FROM purM WHERE 单据编号 = :n"),
                       {{QStringLiteral("n"), prefix + formatSequence(n)}})
               .toInt() > 0)
        ++n;
    m_db.exec(QStringLiteral("UPDATE djno SET 进仓单号 = :s"), {{QStringLiteral("s"), n}});
    t.commit();
    return prefix + formatSequence(n);
}
