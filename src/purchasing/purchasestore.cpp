/*
 * Keeps purchase documents: a purM header and purD lines, joined by 单据编号. It creates, edits,
 * copies and removes documents, gating changes on the header's state through the StateRules
 * conditions and messages. It adds lines by scanning or picking, and posts documents. Posting sets
 * the state, adds each line's quantity to the stock of its material in sp, and creates materials
 * that are not yet known. Writes run in Transaction objects, and posting is retried as a whole on
 * conflict. Quantities, prices and amounts are computed in fixed point, so results do not carry
 * binary rounding noise.
 */
#include "purchasing/purchasestore.h"

#include "db/database.h"
#include "db/history.h"
#include "db/rowset.h"
#include "materials/pinyin.h"
#include "orders/numbering.h"
#include "rules/staterules.h"

#include <cmath>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// A stored or typed number in units of 10^-4, the places kept for quantities, prices and
// discounts; empty counts as 0. Rounding the binary double to four places first drops its noise
// (1.005 is stored as 1.00499999...).
__int128 tenThousandths(const QVariant &value)
{
    // Null, non-numeric and infinite or NaN values all count as 0.
    if (value.isNull())
        return 0;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0;
    // For example, 1.005 × 10000 comes out near 10049.99999 and llround gives 10050.
    return static_cast<__int128>(std::llround(v * 10000.0));
}

// n / d rounded to the nearest integer, halves to the even neighbour; d > 0.
qint64 divideHalfEven(__int128 n, __int128 d)
{
    // Division in C++ truncates toward zero, so the magnitude is rounded and the sign put back:
    // 25/10 gives 2, 35/10 gives 4, -25/10 gives -2.
    const bool negative = n < 0;
    if (negative)
        n = -n;
    __int128 q = n / d;
    const __int128 r = n % d;
    if (2 * r > d || (2 * r == d && q % 2 != 0))
        ++q;
    return static_cast<qint64>(negative ? -q : q);
}

double roundQuantity(const QVariant &value)
{
    // Quantity rounded to four places, for example 2.00004 becomes 2.0.
    return static_cast<double>(tenThousandths(value)) / 10000.0;
}

// Column order read in postOnce: index 0 is the code, 1 to 8 are the material's details, and 9 is
// the quantity.
const char *kLineColumns = "商品编号, 名称, 规格型号, 类别, 单位, 进价, 折扣, 产地, 备注, 数量";

} // namespace

// The state and the refusals are the rule table's.
const QString PurchaseStore::kPosted = States::purchasePosted;
// Each refusal is the message of the matching Rule, so these texts equal those that the rule
// conditions return elsewhere.
const QString PurchaseStore::kAlreadyPosted = StateRules::rule(Rule::PurchasePost).message;
const QString PurchaseStore::kPostedNoAdd = StateRules::rule(Rule::PurchaseLineAdd).message;
const QString PurchaseStore::kPostedNoLineDelete = StateRules::rule(Rule::PurchaseLineDelete).message;
const QString PurchaseStore::kPostedNoDelete = StateRules::rule(Rule::PurchaseDelete).message;
const QString PurchaseStore::kPostedNoChange = StateRules::rule(Rule::PurchaseEdit).message;
const QString PurchaseStore::kGone = str("这张进货单已被删除，请重新打开进货浏览。");

bool PurchaseHeader::posted() const
{
    return state == PurchaseStore::kPosted;
}

// The date source m_today feeds both the document numbers and the header date.
PurchaseStore::PurchaseStore(Database &db, std::function<QDate()> today) : m_db(db), m_today(std::move(today))
{
}

ListQuery PurchaseStore::documentsQuery()
{
    ListQuery q;
    q.select = str("SELECT * FROM purM");
    q.table = str("purM");
    q.key = str("单据编号");
    q.orderBy = str("单据编号 DESC, 日期 DESC");
    ListFilter find = ListFilter::smart(
        str("jhloc"), str("智能查询："),
        {str("日期"), str("单据编号"), str("供应商"), str("仓库名称"), str("工号"), str("状态")});
    find.textColumns = {str("日期")};
    q.filters << find;
    return q;
}

ListStatement PurchaseStore::linesStatement(const QString &number)
{
    ListStatement s;
    s.select = str("SELECT * FROM purD WHERE 单据编号 = :djbh");
    s.params = {{QStringLiteral("djbh"), number}};
    s.orderBy = str("ID");
    s.key = str("ID");
    return s;
}

TableRows PurchaseStore::lineRows(const QString &number)
{
    // The table, condition, parameters and order of one document's lines, in ID order.
    return {str("purD"), str("单据编号 = :djbh"), {{QStringLiteral("djbh"), number}}, str("ID")};
}

double PurchaseStore::lineAmount(const QVariant &quantity, const QVariant &price, const QVariant &discount)
{
    // Quantity, price and discount each to 10^-4: the product is in 10^-12 of a currency unit
    // with the discount's percent, so 10^-12 × 100 = 10^-14 per unit, 10^-12 per cent.
    const __int128 percent = discount.isNull() ? __int128(100) * 10000 : tenThousandths(discount);
    const qint64 cents =
        divideHalfEven(tenThousandths(quantity) * tenThousandths(price) * percent, __int128(1000000000000LL));
    return static_cast<double>(cents) / 100.0;
}

QString PurchaseStore::newHeader(const QString &supplier, const QString &warehouse,
                                 const QString &operatorName)
{
    // The clock passed in here makes the number follow the same day as the stored date.
    OrderNumbering numbering(m_db, {}, m_today);
    // Inside the caller's transaction: the counter row stays locked until the header is stored.
    const QString number = numbering.NextPurchaseNumber();
    // 状态 is not written, so the header starts with the column's default.
    m_db.exec(
        str("INSERT INTO purM (单据编号, 日期, 供应商, 仓库名称, 工号) VALUES (:djbh, :rq, :gys, :ck, :gh)"),
        {{QStringLiteral("djbh"), number},
         {QStringLiteral("rq"), m_today()},
         {QStringLiteral("gys"), supplier},
         {QStringLiteral("ck"), warehouse},
         {QStringLiteral("gh"), operatorName}});
    return number;
}

QString PurchaseStore::create(const PurchaseHeader &header)
{
    // create supplies the transaction that newHeader needs around the numbering.
    Transaction t(m_db);
    const QString number = newHeader(header.supplier, header.warehouse, header.operatorName);
    t.commit();
    return number;
}

std::optional<PurchaseHeader> PurchaseStore::header(const QString &number)
{
    SqlQuery q(m_db,
               str("SELECT 单据编号, 日期, 供应商, 仓库名称, 工号, 状态 FROM purM WHERE 单据编号 = :djbh"));
    q.bind(QStringLiteral("djbh"), number).exec();
    // nullopt for a missing document; callers use it to tell kGone from a state refusal.
    if (!q.next())
        return std::nullopt;
    return PurchaseHeader{q.value(0).toString(), q.value(1).toDate(),   q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
}

bool PurchaseStore::isPosted(const QString &number)
{
    return m_db.scalar(str("SELECT 状态 FROM purM WHERE 单据编号 = :djbh"),
                       {{QStringLiteral("djbh"), number}})
               .toString() == kPosted;
}

void PurchaseStore::requireOpen(const QString &number, const QString &refusal)
{
    // forUpdate locks the header row until the caller's transaction ends, so a posting of the same
    // document waits; a missing row throws kGone and a posted one throws the given refusal.
    SqlQuery q(m_db, str("SELECT 状态 FROM purM WHERE 单据编号 = :djbh") + m_db.dialect().forUpdate());
    q.bind(QStringLiteral("djbh"), number).exec();
    if (!q.next())
        throw DbError(kGone);
    if (q.value(0).toString() == kPosted)
        throw DbError(refusal);
}

void PurchaseStore::saveHeader(const PurchaseHeader &header)
{
    Transaction t(m_db);
    const StateRule &rule = StateRules::rule(Rule::PurchaseEdit);
    // The rule's condition is part of the UPDATE, so the state test and the change are one
    // statement; zero rows means posted or gone, and the header lookup tells which.
    if (m_db.execCount(str("UPDATE purM SET 日期 = :rq, 供应商 = :gys, 仓库名称 = :ck, 工号 = :gh WHERE "
                           "单据编号 = :djbh AND ") +
                           rule.condition(),
                       {{QStringLiteral("djbh"), header.number},
                        {QStringLiteral("rq"),
                         header.day.isValid() ? QVariant(header.day) : QVariant(QMetaType(QMetaType::QDate))},
                        {QStringLiteral("gys"), header.supplier},
                        {QStringLiteral("ck"), header.warehouse},
                        {QStringLiteral("gh"), header.operatorName}}) == 0)
        throw DbError(this->header(header.number) ? rule.message : kGone);
    t.commit();
}

QString PurchaseStore::copy(const QString &from, const QString &operatorName)
{
    Transaction t(m_db);
    // The source's state is not checked: a posted document can be copied, and the copy is a new
    // open header with today's date and the given operator.
    const std::optional<PurchaseHeader> old = header(from);
    if (!old)
        throw DbError(kGone);
    const QString number = newHeader(old->supplier, old->warehouse, operatorName);
    m_db.exec(
        str("INSERT INTO purD (单据编号, 商品编号, 名称, 单位, 数量, 进价, 折扣, 金额, 规格型号, 类别, 产地, "
            "备注) "
            "SELECT :xdh, 商品编号, 名称, 单位, 数量, 进价, 折扣, 金额, 规格型号, 类别, 产地, 备注 FROM purD "
            "WHERE 单据编号 = :dno ORDER BY ID"),
        {{QStringLiteral("xdh"), number}, {QStringLiteral("dno"), from}});
    t.commit();
    return number;
}

QString PurchaseStore::remove(const QString &number)
{
    Transaction t(m_db);
    const StateRule &rule = StateRules::rule(Rule::PurchaseDelete);
    // The document goes first, under its rule: a document posted meanwhile keeps its lines.
    if (m_db.execCount(str("DELETE FROM purM WHERE 单据编号 = :djno AND ") + rule.condition(),
                       {{QStringLiteral("djno"), number}}) == 0)
        return header(number) ? rule.message : kGone;
    // Lines are deleted only after the header delete matched a row.
    m_db.exec(str("DELETE FROM purD WHERE 单据编号 = :djno"), {{QStringLiteral("djno"), number}});
    t.commit();
    return {};
}

QString PurchaseStore::unpostableLines(const QString &number)
{
    SqlQuery q(m_db, str("SELECT 商品编号 FROM purD WHERE 单据编号 = :djbh ORDER BY ID"));
    q.bind(QStringLiteral("djbh"), number).exec();
    // Lines are numbered from 1 in ID order; the first code that is blank after trimming stops the
    // posting, for example the third line gives 第3行.
    for (int line = 1; q.next(); ++line)
        if (q.value(0).toString().trimmed().isEmpty())
            return str("第%1行货品没有商品编号，请填写商品编号或删除这一行，再过账。").arg(line);
    return {};
}

QString PurchaseStore::post(const QString &number)
{
    // On a conflict the whole posting is run again through postOnce.
    return m_db.retryingConflict([&] { return postOnce(number); });
}

QString PurchaseStore::postOnce(const QString &number)
{
    Transaction t(m_db);
    // The state is the guard: of two workstations posting at once, only one changes the row.
    const int marked = m_db.execCount(str("UPDATE purM SET 状态 = :ygz WHERE 单据编号 = :djbh AND ") +
                                          StateRules::rule(Rule::PurchasePost).condition(),
                                      {{QStringLiteral("ygz"), kPosted}, {QStringLiteral("djbh"), number}});
    // No row changed: a header that still exists was already posted, and a missing one is gone.
    if (marked == 0)
        return header(number) ? kAlreadyPosted : kGone;
    const QString refusal = unpostableLines(number);
    // This returns before t.commit(), so the state change made above is not committed here.
    if (!refusal.isEmpty())
        return refusal;
    const RowSet lines = RowSet::read(
        m_db, str("SELECT %1 FROM purD WHERE 单据编号 = :djbh ORDER BY ID").arg(str(kLineColumns)),
        {{QStringLiteral("djbh"), number}});
    // Materials are taken in the order of their codes, whatever the order of the lines, so two
    // postings that share materials never each hold one the other waits for.
    QList<QVariantList> byCode = lines.rows;
    // stable_sort keeps lines of one code in ID order; each line is handled on its own, so two
    // lines of one code both add their quantity.
    std::stable_sort(byCode.begin(), byCode.end(), [](const QVariantList &a, const QVariantList &b) {
        return a.at(0).toString() < b.at(0).toString();
    });
    for (const QVariantList &line : byCode) {
        const QString code = line.at(0).toString();
        const double quantity = roundQuantity(line.at(9));
        auto known = [&] {
            return m_db.scalar(str("SELECT count(*) FROM sp WHERE 商品编号 = :sbh"),
                               {{QStringLiteral("sbh"), code}})
                       .toInt() > 0;
        };
        auto addToStock = [&] {
            // Worked out in decimal by the engine and rounded to the stock's places, so a
            // correcting document brings the stock back exactly. One material takes it, also
            // where an older database has several under the code: the first made.
            m_db.exec(str("UPDATE sp SET 库存 = ROUND(CAST(COALESCE(库存, 0) + :sl AS NUMERIC), %1) "
                          "WHERE 编号 = (SELECT MIN(编号) FROM sp WHERE 商品编号 = :sbh)")
                          .arg(kQuantityDecimals),
                      {{QStringLiteral("sl"), quantity}, {QStringLiteral("sbh"), code}});
        };
        // A known material only takes the quantity; a new one is inserted below with the quantity
        // as its opening stock.
        if (known()) {
            addToStock();
            continue;
        }
        // A null stays a typed null instead of becoming an empty text.
        auto textOrNull = [](const QVariant &v) {
            return v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString());
        };
        auto numberOrNull = [](const QVariant &v) {
            return v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble());
        };
        try {
            // The insert has its own Transaction, committed right after it, and its DbError is
            // handled below.
            Transaction made(m_db);
            m_db.exec(str("INSERT INTO sp (商品编号, 名称, 规格型号, 类别, 单位, 进价, 折扣, 产地, 备注, "
                          "库存, 拼音码) "
                          "VALUES (:sbh, :mc, :gg, :lb, :dw, :jj, :zk, :cd, :bz, :kc, :pym)"),
                      {{QStringLiteral("sbh"), code},
                       {QStringLiteral("mc"), textOrNull(line.at(1))},
                       {QStringLiteral("gg"), textOrNull(line.at(2))},
                       {QStringLiteral("lb"), textOrNull(line.at(3))},
                       {QStringLiteral("dw"), textOrNull(line.at(4))},
                       {QStringLiteral("jj"), numberOrNull(line.at(5))},
                       {QStringLiteral("zk"), numberOrNull(line.at(6))},
                       {QStringLiteral("cd"), textOrNull(line.at(7))},
                       {QStringLiteral("bz"), textOrNull(line.at(8))},
                       {QStringLiteral("kc"), quantity},
                       // A material made here is found by its pinyin initials like every other.
                       {QStringLiteral("pym"), pinyinInitials(line.at(1).toString())}});
            made.commit();
        } catch (const DbError &e) {
            // Another workstation's posting made the material a moment ago (its code is unique
            // in the database): the line's quantity goes to that one.
            if (e.conflict() || !known())
                throw;
            addToStock();
        }
    }
    // The posting is recorded in the history with its new state, inside the same transaction.
    History::record(m_db, {History::purchase, number, History::posted, QStringLiteral("状态"), {}, kPosted});
    t.commit();
    return {};
}

void PurchaseStore::addOne(const QString &number, const PurchaseMaterial &m)
{
    // One scan is one more of the material: its first line takes it.
    SqlQuery q(
        m_db,
        str("SELECT ID, 数量, 进价, 折扣 FROM purD WHERE 单据编号 = :djbh AND 商品编号 = :sbh ORDER BY ID"));
    q.bind({{QStringLiteral("djbh"), number}, {QStringLiteral("sbh"), m.code}}).exec();
    if (q.next()) {
        const QVariant id = q.value(0);
        // The stored quantity is rounded before adding 1, and the amount is worked out again from
        // the line's stored price and discount.
        const double quantity = roundQuantity(q.value(1)) + 1;
        m_db.exec(str("UPDATE purD SET 数量 = :sl, 金额 = :je WHERE ID = :id"),
                  {{QStringLiteral("sl"), quantity},
                   {QStringLiteral("je"), lineAmount(quantity, q.value(2), q.value(3))},
                   {QStringLiteral("id"), id}});
        return;
    }
    // A null text stays a typed null, while an empty text is stored as empty.
    auto orNull = [](const QString &text) {
        return text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
    };
    // A new line has quantity 1 and no discount, so its amount is the price at 100%, for example
    // 12.5 for price 12.5.
    m_db.exec(str("INSERT INTO purD (单据编号, 商品编号, 名称, 规格型号, 单位, 进价, 类别, 产地, 数量, 金额) "
                  "VALUES (:djbh, :sbh, :mc, :gg, :dw, :jj, :lb, :cd, 1, :je)"),
              {{QStringLiteral("djbh"), number},
               {QStringLiteral("sbh"), m.code},
               {QStringLiteral("mc"), orNull(m.name)},
               {QStringLiteral("gg"), orNull(m.model)},
               {QStringLiteral("dw"), orNull(m.unit)},
               {QStringLiteral("jj"),
                m.price.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(m.price.toDouble())},
               {QStringLiteral("lb"), orNull(m.category)},
               {QStringLiteral("cd"), orNull(m.origin)},
               {QStringLiteral("je"), lineAmount(1, m.price, {})}});
}

PurchaseStore::Scan PurchaseStore::addMaterial(const QString &number, const PurchaseMaterial &material)
{
    Transaction t(m_db);
    try {
        // A posted document is reported as Scan::Posted; other errors, such as kGone, propagate.
        requireOpen(number, kPostedNoAdd);
    } catch (const DbError &e) {
        if (e.message() == kPostedNoAdd)
            return Scan::Posted;
        throw;
    }
    addOne(number, material);
    t.commit();
    return Scan::Added;
}

PurchaseStore::Scan PurchaseStore::scan(const QString &number, const QString &typed)
{
    const QString text = typed.trimmed();
    Transaction t(m_db);
    try {
        requireOpen(number, kPostedNoAdd);
    } catch (const DbError &e) {
        if (e.message() == kPostedNoAdd)
            return Scan::Posted;
        throw;
    }
    const QList<FoundMaterial> found = MaterialStore(m_db).find(text);
    // Several matches return with nothing written, because t is not committed.
    if (found.size() > 1)
        return Scan::Several;
    PurchaseMaterial m;
    if (found.isEmpty())
        m.code = text;
    else
        m = found.first();
    addOne(number, m);
    t.commit();
    return Scan::Added;
}

QStringList PurchaseStore::suppliers()
{
    // Stored supplier names, offered when choosing a supplier.
    return m_db.distinctTexts(str("purM"), str("供应商"));
}

QStringList PurchaseStore::warehouses()
{
    return m_db.distinctTexts(str("purM"), str("仓库名称"));
}

QStringList PurchaseStore::units()
{
    return m_db.distinctTexts(str("cldw"), str("单位"));
}
