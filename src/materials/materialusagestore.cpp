/*
 * Stores material-use registrations in zzcl and keeps sp.库存 in step with them. add, change and
 * remove each run inside one Transaction: they write or delete the zzcl row, then move stock
 * through moveStock. moveStock always changes the material that materialOfCode picks, the lowest
 * 编号 under the code. usage() appends the dialect's forUpdate() clause, and change and remove call
 * it inside their transaction before they give an old quantity back. stockAfter works out, with
 * the same rounding, the stock a registration will leave, so the window can ask before stock goes
 * negative.
 */
#include "materials/materialusagestore.h"

#include "app/numberformat.h"
#include "db/database.h"
#include "db/rowset.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

const char *const kMakers[] = {"制作人1", "制作人2", "制作人3", "制作人4", "制作人5"};

// A missing number becomes a NULL of Double type, so the bound parameter writes NULL and not 0.
QVariant optional(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

// A blank text is written as NULL, not ''. usage() reads it back as an empty QString through
// toString, so a row read and written again keeps the same values.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// Builds the named parameters that both the INSERT in add and the UPDATE in change use. An invalid
// day is written as a NULL date.
QVariantMap rowParams(const MaterialUsage &u)
{
    QVariantMap p{{QStringLiteral("rq"), u.day.isValid() ? QVariant(u.day) : QVariant(QMetaType(QMetaType::QDate))},
                  {QStringLiteral("ywdh"), textOrNull(u.order)},
                  {QStringLiteral("spbh"), textOrNull(u.code)},
                  {QStringLiteral("mc"), textOrNull(u.name)},
                  {QStringLiteral("gg"), textOrNull(u.model)},
                  {QStringLiteral("dw"), textOrNull(u.unit)},
                  {QStringLiteral("sl"), optional(u.quantity)},
                  {QStringLiteral("dj"), optional(u.price)},
                  {QStringLiteral("je"), optional(u.amount)},
                  {QStringLiteral("bz"), textOrNull(u.remark)}};
    // makers.value(i) gives an empty text past the end of the list, so a list shorter than five
    // stores NULL for the missing workers. Entries after the fifth are dropped.
    for (int i = 0; i < 5; ++i)
        p.insert(QStringLiteral("zz%1").arg(i + 1), textOrNull(u.makers.value(i)));
    return p;
}

// Rounds half away from zero at the given places. For example, roundTo(0.30000000000000004, 4)
// scales to 3000.0000000000005, which rounds to 3000, and then divides back to 0.3.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

ListQuery MaterialUsageStore::usageQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM zzcl");
    q.table = QStringLiteral("zzcl");
    q.key = QStringLiteral("rid");
    q.orderBy = str("日期 DESC, 业务单号 DESC");
    q.filters << ListFilter::dateRange(QStringLiteral("FD"), str("日期 从"), QStringLiteral("TD"), str("到"), str("日期"))
              << ListFilter::contains(QStringLiteral("sywdh"), str("业务单号"), str("业务单号"), true)
              << ListFilter::contains(QStringLiteral("swlbh"), str("物料编号"), str("商品编号"), true)
              << ListFilter::contains(QStringLiteral("swlmc"), str("物料名称"), str("名称"), true)
              << ListFilter::smart(QStringLiteral("szzr"), str("制作人"),
                                   {str("制作人1"), str("制作人2"), str("制作人3"), str("制作人4"), str("制作人5")});
    return q;
}

// Parsing uses the C locale, so the decimal point is '.' whatever the system locale. A result that
// is not finite is treated like text that is no number.
std::optional<double> MaterialUsageStore::typedNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The product goes through the same "0.00" text the amount box shows and is read back, so the
// stored figure equals the shown one. For example, 3 × 0.7 = 2.0999999999999996 comes back as 2.1.
double MaterialUsageStore::amountOf(double quantity, double price)
{
    return QLocale::c().toDouble(formatNumber(quantity * price, QStringLiteral("0.00")));
}

// The fragment expects the caller to bind :spbh. When no sp row has the code, MIN gives NULL and
// the fragment matches no row: moveStock then changes nothing and stockAfter returns nullopt.
QString MaterialUsageStore::materialOfCode()
{
    // Codes are unique, but an older database may still have several materials under one.
    return str("编号 = (SELECT MIN(编号) FROM sp WHERE 商品编号 = :spbh)");
}

// A positive quantity gives stock back and a negative one takes it away. A NULL stock counts as 0.
void MaterialUsageStore::moveStock(const QString &code, double quantity)
{
    // Worked out in decimal by the engine and rounded to the stock's places, so repeated uses
    // never leave binary remainders (0.30000000000000004) in the stock.
    m_db.exec(str("UPDATE sp SET 库存 = ROUND(CAST(COALESCE(库存, 0) + :sl AS NUMERIC), %1) WHERE ")
                      .arg(kStockDecimals) +
                  materialOfCode(),
              {{QStringLiteral("sl"), quantity}, {QStringLiteral("spbh"), code}});
}

std::optional<StockAfterUse> MaterialUsageStore::stockAfter(const QString &code, double quantity,
                                                            const QVariant &replacing)
{
    SqlQuery q(m_db, str("SELECT COALESCE(库存, 0), 名称 FROM sp WHERE ") + materialOfCode());
    q.bind(QStringLiteral("spbh"), code).exec();
    if (!q.next())
        return std::nullopt;
    StockAfterUse s;
    // The text is trimmed, so a material with no name shows just its code.
    s.material = (code + QLatin1Char(' ') + q.value(1).toString()).trimmed();
    s.now = q.value(0).toDouble();
    s.available = s.now;
    // The replaced registration's quantity counts only when it was for the same code. For example,
    // with stock 5, an old registration of 2 on that code and a new quantity of 8: available is 7
    // and after is −1, so goesNegative is true.
    if (!replacing.isNull())
        if (const std::optional<MaterialUsage> old = usage(replacing);
            old && old->quantity && old->code == code)
            s.available = roundTo(s.now + *old->quantity, kStockDecimals);
    // The quantity is rounded as add and change will round it, so the warning shows the figure
    // that will be stored.
    s.after = roundTo(s.available - roundTo(quantity, kStockDecimals), kStockDecimals);
    return s;
}

bool MaterialUsageStore::orderExists(const QString &number)
{
    return !m_db.scalar(str("SELECT 1 FROM shd WHERE 送货单号 = :ywdh"), {{QStringLiteral("ywdh"), number}})
                .isNull();
}

QVariant MaterialUsageStore::add(const MaterialUsage &usage)
{
    // The rounded quantity is both stored in the row and taken from the stock, so the two cannot
    // differ.
    MaterialUsage u = usage;
    if (u.quantity)
        u.quantity = roundTo(*u.quantity, kStockDecimals);
    Transaction t(m_db);
    const QVariant rid = m_db.scalar(str("INSERT INTO zzcl (日期, 业务单号, 商品编号, 名称, 规格型号, 单位, 数量, 进价, 金额, 备注, "
                                         "制作人1, 制作人2, 制作人3, 制作人4, 制作人5) VALUES (:rq, :ywdh, :spbh, :mc, :gg, :dw, "
                                         ":sl, :dj, :je, :bz, :zz1, :zz2, :zz3, :zz4, :zz5) RETURNING rid"),
                                     rowParams(u));
    // A registration without a quantity stores the row and leaves the stock as it is.
    if (u.quantity)
        moveStock(u.code, -*u.quantity);
    t.commit();
    return rid;
}

std::optional<MaterialUsage> MaterialUsageStore::usage(const QVariant &rid)
{
    SqlQuery q(m_db, str("SELECT 日期, 业务单号, 商品编号, 名称, 规格型号, 单位, 数量, 进价, 金额, 备注, 制作人1, 制作人2, "
                         "制作人3, 制作人4, 制作人5 FROM zzcl WHERE rid = :rid ") +
                         m_db.dialect().forUpdate());
    q.bind(QStringLiteral("rid"), rid.toLongLong()).exec();
    if (!q.next())
        return std::nullopt;
    // A NULL column stays nullopt, which keeps "not typed" apart from 0.
    auto number = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<double>(q.value(i).toDouble()); };
    MaterialUsage u;
    u.day = q.value(0).toDate();
    u.order = q.value(1).toString();
    u.code = q.value(2).toString();
    u.name = q.value(3).toString();
    u.model = q.value(4).toString();
    u.unit = q.value(5).toString();
    u.quantity = number(6);
    u.price = number(7);
    u.amount = number(8);
    u.remark = q.value(9).toString();
    // makers always gets five entries, and a NULL worker becomes an empty text.
    for (int i = 10; i < 15; ++i)
        u.makers << q.value(i).toString();
    return u;
}

bool MaterialUsageStore::change(const QVariant &rid, const MaterialUsage &usage)
{
    MaterialUsage u = usage;
    if (u.quantity)
        u.quantity = roundTo(*u.quantity, kStockDecimals);
    Transaction t(m_db);
    // The old row is read inside the transaction before anything is written. When it is gone, the
    // method returns false with nothing changed and nothing committed.
    const std::optional<MaterialUsage> old = this->usage(rid);
    if (!old)
        return false;
    QVariantMap p = rowParams(u);
    p.insert(QStringLiteral("rid"), rid.toLongLong());
    m_db.exec(str("UPDATE zzcl SET 日期 = :rq, 业务单号 = :ywdh, 商品编号 = :spbh, 名称 = :mc, 规格型号 = :gg, 单位 = :dw, "
                  "数量 = :sl, 进价 = :dj, 金额 = :je, 备注 = :bz, 制作人1 = :zz1, 制作人2 = :zz2, 制作人3 = :zz3, "
                  "制作人4 = :zz4, 制作人5 = :zz5 WHERE rid = :rid"),
              p);
    // The two materials in the order of their codes, as a posting takes them, so that the two
    // never wait for each other.
    QList<std::pair<QString, double>> moves;
    // Example: an old row of B with 3 and a new row of A with 4 sort to (A, −4) then (B, +3). With
    // the same code on both sides, stable_sort keeps the give-back first, so old 2 and new 5 net
    // to −3.
    if (old->quantity)
        moves.append({old->code, *old->quantity});
    if (u.quantity)
        moves.append({u.code, -*u.quantity});
    std::stable_sort(moves.begin(), moves.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[code, quantity] : moves)
        moveStock(code, quantity);
    t.commit();
    return true;
}

bool MaterialUsageStore::remove(const QVariant &rid)
{
    Transaction t(m_db);
    const std::optional<MaterialUsage> old = usage(rid);
    if (!old)
        return false;
    // The quantity is given back before the row is deleted, and both steps are inside the same
    // transaction.
    if (old->quantity)
        moveStock(old->code, *old->quantity);
    m_db.exec(QStringLiteral("DELETE FROM zzcl WHERE rid = :rid"), {{QStringLiteral("rid"), rid.toLongLong()}});
    t.commit();
    return true;
}

std::optional<MaterialFacts> MaterialUsageStore::lookup(const QString &text)
{
    const Dialect &d = m_db.dialect();
    // COALESCE keeps a NULL code or name from making the whole joined text NULL. The order by code
    // and then by 编号 with a limit of 1 makes the first match the lowest-numbered material of the
    // lowest code.
    SqlQuery q(m_db, str("SELECT 商品编号, 名称, 规格型号, 单位, 进价 FROM sp WHERE ") +
                         d.like(str("(COALESCE(商品编号, '') || COALESCE(名称, ''))"), QStringLiteral("bh")) +
                         str(" ORDER BY 商品编号, 编号 ") + d.limit(1));
    q.bind(QStringLiteral("bh"), likePattern(text)).exec();
    if (!q.next())
        return std::nullopt;
    // Name, model, unit and price stay QVariants so the window can tell a NULL from an empty text.
    return MaterialFacts{q.value(0).toString(), q.value(1), q.value(2), q.value(3), q.value(4)};
}

QStringList MaterialUsageStore::materialChoices()
{
    QStringList choices;
    const RowSet rows = RowSet::read(m_db, str("SELECT 商品编号, 名称 FROM sp ORDER BY 商品编号"));
    for (const QVariantList &r : rows.rows)
        choices << r.at(0).toString() + r.at(1).toString();
    return choices;
}

QStringList MaterialUsageStore::orderMaterials(const QString &order)
{
    // For a code that sp knows, the master's name replaces the line's name. Lines with a NULL or
    // empty code are left out, and lines keep their id order.
    const RowSet rows = RowSet::read(m_db,
                                     str("SELECT l.商品编号, COALESCE((SELECT MIN(sp.名称) FROM sp WHERE "
                                         "sp.商品编号 = l.商品编号), l.名称) "
                                         "FROM shdsp l WHERE l.送货单号 = :ywdh AND l.商品编号 IS NOT NULL "
                                         "AND l.商品编号 <> '' ORDER BY l.id"),
                                     {{QStringLiteral("ywdh"), order.trimmed()}});
    QStringList choices;
    for (const QVariantList &r : rows.rows) {
        const QString choice = r.at(0).toString() + r.at(1).toString();
        // When two lines give the same code-and-name text, the first line's position is kept.
        if (!choices.contains(choice))
            choices << choice;
    }
    return choices;
}

QStringList MaterialUsageStore::orderNumbers()
{
    return m_db.distinctTexts(QStringLiteral("shd"), str("送货单号"));
}

QStringList MaterialUsageStore::staffNames()
{
    return m_db.distinctTexts(QStringLiteral("ygzl"), str("员工姓名"));
}
