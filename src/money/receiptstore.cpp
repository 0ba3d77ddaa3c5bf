/*
 * Stores and changes receipts in ywsk, turns typed entry into a checked row, and formats the texts
 * a printed receipt shows. Saving checks customer, date and amount in that order and writes
 * nothing on the first refusal. Batch actions on ticked rows run inside TickedRows::run: each
 * reads the rows it will change under lock through statesOf, then updates or deletes them, then
 * writes one history row per receipt through recordStates or History::record. The static queries
 * only describe lists and filters for the list pages and touch no database.
 */
#include "money/receiptstore.h"

#include "app/userdate.h"
#include "db/database.h"
#include "db/history.h"
#include "list/tickedrows.h"
#include "money/cents.h"
#include "money/moneyinput.h"
#include "money/writeoffstore.h"
#include "rules/staterules.h"

const QString ReceiptStore::kPrinted = States::receiptPrinted;
const QString ReceiptStore::kApproved = States::receiptApproved;

// Refusals about the amount reuse MoneyInput's own messages for the receipt amount, so they read
// like those of every other amount box.
QString receiptRefusalMessage(ReceiptRefusal refusal)
{
    switch (refusal) {
    case ReceiptRefusal::None:
        return {};
    case ReceiptRefusal::NoCustomer:
        return QStringLiteral("客户名称不能为空，请先在客户列表选择！");
    case ReceiptRefusal::NoDate:
        return QStringLiteral("收款日期不能为空！");
    case ReceiptRefusal::BadDate:
        return QStringLiteral("收款日期不是有效的日期，请重新输入（例如 2026-12-13）！");
    case ReceiptRefusal::NoAmount:
        return MoneyInput::message(MoneyInput::Refusal::Empty, MoneyInput::receiptAmount());
    case ReceiptRefusal::BadAmount:
        return MoneyInput::message(MoneyInput::Refusal::NotANumber, MoneyInput::receiptAmount());
    case ReceiptRefusal::AmountNotPositive:
        return MoneyInput::message(MoneyInput::Refusal::NotAboveZero, MoneyInput::receiptAmount());
    case ReceiptRefusal::AmountTooLarge:
        return MoneyInput::message(MoneyInput::Refusal::TooLarge, MoneyInput::receiptAmount());
    }
    return {};
}

// The number is appended as it is, without padding: 42 gives "No:00000042" and 1234 gives
// "No:0000001234".
QString receiptNumberText(int number)
{
    return QStringLiteral("No:000000") + QString::number(number);
}

// Month and day are padded to two digits, so 2026-12-05 gives "2026年12月05日"; an invalid date gives
// an empty text.
QString receiptDateText(const QDate &day)
{
    return day.isValid() ? QStringLiteral("%1年%2月%3日")
                               .arg(day.year())
                               .arg(day.month(), 2, 10, QLatin1Char('0'))
                               .arg(day.day(), 2, 10, QLatin1Char('0'))
                         : QString();
}

// Traced: "0.50" loses its first character and becomes ".50", and "-0.50" loses the zero after the
// sign and becomes "-.50"; other amounts keep Cents::text's form.
QString receiptAmountText(qint64 cents)
{
    QString text = Cents::text(cents);
    // Below one yuan the receipt has always shown no leading zero: ".50".
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return QStringLiteral("￥") + text;
}

// Numbers break ties between receipts of the same day, so the newest entered comes first among
// equal dates.
ListQuery ReceiptStore::entryQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM ywsk");
    q.table = QStringLiteral("ywsk");
    q.key = QStringLiteral("编号");
    q.orderBy = QStringLiteral("日期 DESC, 编号 DESC");
    return q;
}

ListStatement ReceiptStore::customerReceipts(const QString &customer)
{
    return {QStringLiteral("SELECT * FROM ywsk WHERE 客户名称 = :kh"), {{QStringLiteral("kh"), customer}},
            QStringLiteral("日期 DESC, 编号 DESC"), QStringLiteral("编号")};
}

// The text is trimmed before it becomes a LIKE pattern, so stray spaces around a typed name do not
// stop a match.
ListStatement ReceiptStore::customersLike(const QString &text)
{
    return {QStringLiteral("SELECT * FROM ywsk WHERE 客户名称 LIKE :qdkh"),
            {{QStringLiteral("qdkh"), likePattern(text.trimmed())}},
            QStringLiteral("日期 DESC, 编号 DESC"),
            QStringLiteral("编号")};
}

// Sorted by number so ticking the whole table walks receipts in the order they were entered.
ListStatement ReceiptStore::everyReceipt()
{
    return {QStringLiteral("SELECT * FROM ywsk"), {}, QStringLiteral("编号"), QStringLiteral("编号")};
}

ListQuery ReceiptStore::searchQuery()
{
    ListQuery q;
    q.select = QStringLiteral("SELECT * FROM ywsk");
    q.table = QStringLiteral("ywsk");
    q.key = QStringLiteral("编号");
    q.orderBy = QStringLiteral("日期 DESC, 客户名称 DESC");
    ListFilter smart = ListFilter::smart(QStringLiteral("locedit"), QStringLiteral("智能查询："),
                                         {QStringLiteral("日期"), QStringLiteral("客户名称"), QStringLiteral("业务单号"),
                                          QStringLiteral("收款人")});
    smart.textColumns = {QStringLiteral("日期")};
    q.filters << smart
              << ListFilter::dateRange(QStringLiteral("fdedit"), QStringLiteral("日期从："), QStringLiteral("Tdedit"),
                                       QStringLiteral("日期到："), QStringLiteral("日期"))
              << ListFilter::contains(QStringLiteral("lkhmc"), QStringLiteral("客户名称："), QStringLiteral("客户名称"), true)
              << ListFilter::contains(QStringLiteral("lskr"), QStringLiteral("收款人："), QStringLiteral("收款人"), true);
    return q;
}

// A null number gives the condition 1 = 0, so the edit row opens empty instead of holding every
// receipt.
TableRows ReceiptStore::receiptRows(const QVariant &number)
{
    if (number.isNull())
        return {QStringLiteral("ywsk"), QStringLiteral("1 = 0"), {}, {}};
    return {QStringLiteral("ywsk"), QStringLiteral("编号 = :bh"), {{QStringLiteral("bh"), number.toLongLong()}}, {}};
}

// Each drop-down offers the distinct values of one column of another table: customers, bank
// accounts and users.
QStringList ReceiptStore::customerNames()
{
    return m_db.distinctTexts(QStringLiteral("cust"), QStringLiteral("客户名称"));
}

QStringList ReceiptStore::accounts()
{
    return m_db.distinctTexts(QStringLiteral("yxzl"), QStringLiteral("开户银行"));
}

QStringList ReceiptStore::receivers()
{
    return m_db.distinctTexts(QStringLiteral("usertable"), QStringLiteral("用户"));
}

// Nothing reaches the database until every check has passed; the first failing check decides the
// refusal.
ReceiptRefusal ReceiptStore::save(const ReceiptInput &input, bool printed, int *number, qint64 *cents)
{
    if (input.customer.trimmed().isEmpty())
        return ReceiptRefusal::NoCustomer;
    if (input.date.trimmed().isEmpty())
        return ReceiptRefusal::NoDate;
    const std::optional<QDate> day = parseUserDate(input.date);
    if (!day)
        return ReceiptRefusal::BadDate;
    // The amount is read here, to the cent, as every typed amount is; the database never
    // converts typed text.
    const MoneyInput::Reading amount = MoneyInput::read(input.amount, MoneyInput::receiptAmount());
    switch (amount.refusal) {
    case MoneyInput::Refusal::None:
        break;
    case MoneyInput::Refusal::Empty:
        return ReceiptRefusal::NoAmount;
    // A negative amount is reported the same as zero, as not above zero.
    case MoneyInput::Refusal::NotAboveZero:
    case MoneyInput::Refusal::Negative:
        return ReceiptRefusal::AmountNotPositive;
    case MoneyInput::Refusal::TooLarge:
        return ReceiptRefusal::AmountTooLarge;
    // Too many decimal places are reported as a bad amount rather than a separate message.
    case MoneyInput::Refusal::NotANumber:
    case MoneyInput::Refusal::TooManyPlaces:
        return ReceiptRefusal::BadAmount;
    }

    // Blank optional boxes are stored as NULL, and filled ones are stored trimmed, so spaces never
    // reach the table.
    auto text = [](const QString &value) { return value.trimmed().isEmpty() ? QVariant() : QVariant(value.trimmed()); };
    // The insert and its history row are committed together, so a receipt never exists without its
    // creation record.
    Transaction t(m_db);
    const QVariant id =
        m_db.scalar(QStringLiteral("INSERT INTO ywsk (客户名称, 日期, 收入帐户, 收款人, 金额, 备注, 状态) "
                                   "VALUES (:kh, :rq, :zh, :skr, :je, :bz, :zt) RETURNING 编号"),
                    {{QStringLiteral("kh"), input.customer.trimmed()},
                     {QStringLiteral("rq"), day->startOfDay()},
                     {QStringLiteral("zh"), text(input.account)},
                     {QStringLiteral("skr"), text(input.receiver)},
                     {QStringLiteral("je"), amount.value},
                     {QStringLiteral("bz"), text(input.remark)},
                     {QStringLiteral("zt"), printed ? QVariant(kPrinted) : QVariant()}});
    // The history row records the amount as cent text with an empty old value, under the number
    // the insert returned.
    History::record(m_db, {History::receipt,
                           id.toString(),
                           History::created,
                           QStringLiteral("金额"),
                           {},
                           Cents::text(amount.cents)});
    t.commit();
    // The out values are written only after the commit, and only when the caller asked for them.
    if (number)
        *number = id.toInt();
    if (cents)
        *cents = amount.cents;
    return ReceiptRefusal::None;
}

// A receipt with any other state, or none at all, counts as not approved.
bool ReceiptStore::isApproved(const QVariant &number)
{
    return m_db.scalar(QStringLiteral("SELECT 状态 FROM ywsk WHERE 编号 = :bh"), {{QStringLiteral("bh"), number}}).toString() ==
           kApproved;
}

// Rows come in number order, so the first row gives the slip's number, date, customer, receiver
// and remark, and every row adds its amount. Receipts 7 for 100.00 and 9 for 50.50 give a slip
// numbered 7 for 15050 cents; no ticked rows leave the result empty.
std::optional<ReceiptSlip> ReceiptStore::slip(const TickedRows &ticks)
{
    SqlQuery q(m_db, QStringLiteral("SELECT 编号, 日期, 客户名称, 收款人, 备注, 金额 FROM ywsk WHERE ") + ticks.tickedCondition() +
                         QStringLiteral(" ORDER BY 编号"));
    q.bind(ticks.tickedParams()).exec();
    std::optional<ReceiptSlip> slip;
    while (q.next()) {
        if (!slip) {
            slip = ReceiptSlip{q.value(0).toInt(),         q.value(1).toDateTime().date(),       q.value(2).toString(),
                               q.value(3).toString(),      q.value(4).toString(),     0};
        }
        slip->cents += Cents::of(q.value(5));
    }
    return slip;
}

// Approved receipts are left out so printing never lowers their state.
void ReceiptStore::markPrinted(TickedRows &ticks)
{
    ticks.run([&] {
        QVariantMap p = ticks.tickedParams();
        p.insert(QStringLiteral("zt"), kPrinted);
        p.insert(QStringLiteral("sh"), kApproved);
        // IS NULL is needed because 状态 <> :sh is not true for a NULL state, and receipts never
        // printed would otherwise be skipped.
        const QString which = ticks.tickedCondition() + QStringLiteral(" AND (状态 IS NULL OR 状态 <> :sh)");
        const auto before = statesOf(which, p);
        m_db.exec(QStringLiteral("UPDATE ywsk SET 状态 = :zt WHERE ") + which, p);
        // Receipts already printed keep the same state and so get no history row.
        recordStates(before, History::printed, kPrinted);
    });
}

// Unlike markPrinted, no state is excluded: every ticked receipt is set, and the count is what the
// update reports.
int ReceiptStore::setState(TickedRows &ticks, const QVariant &state)
{
    int changed = 0;
    ticks.run([&] {
        QVariantMap p = ticks.tickedParams();
        const auto before = statesOf(ticks.tickedCondition(), p);
        p.insert(QStringLiteral("zj"), state);
        changed = m_db.execCount(QStringLiteral("UPDATE ywsk SET 状态 = :zj WHERE ") + ticks.tickedCondition(), p);
        // A null state is recorded as an un-approval and any other state as an approval.
        recordStates(before, state.isNull() ? History::unapproved : History::approved, state);
    });
    return changed;
}

// The rows are read before the change, so the history keeps the old values, and the dialect's
// locking clause holds them until the batch ends. The column parameter also lets deleteTicked read
// amounts instead of states.
QList<QPair<QString, QVariant>> ReceiptStore::statesOf(const QString &condition, const QVariantMap &params,
                                                       const QString &column)
{
    SqlQuery q(m_db,
               QStringLiteral("SELECT 编号, %1 FROM ywsk WHERE %2 ORDER BY 编号").arg(column, condition) +
                   m_db.dialect().forUpdate());
    q.bind(params).exec();
    QList<QPair<QString, QVariant>> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1)});
    return rows;
}

// Values are compared as text, so a NULL state and an empty one count as equal and produce no
// history row.
void ReceiptStore::recordStates(const QList<QPair<QString, QVariant>> &before, const QString &action,
                                const QVariant &state)
{
    for (const auto &[key, was] : before)
        if (was.toString() != state.toString())
            History::record(m_db, {History::receipt, key, action, QStringLiteral("状态"), was, state});
}

int ReceiptStore::approve(TickedRows &ticks)
{
    return setState(ticks, kApproved);
}

int ReceiptStore::unapprove(TickedRows &ticks)
{
    // A null variant of string type sets 状态 to NULL, and its empty text is what the history shows
    // as the new state.
    return setState(ticks, QVariant(QMetaType(QMetaType::QString)));
}

// Only written-off receipts are reported back; the delete itself is limited by the ReceiptDelete
// rule's condition on top of the ticks.
int ReceiptStore::deleteTicked(TickedRows &ticks, QString *refusal)
{
    int deleted = 0;
    QStringList kept;
    ticks.run([&] {
        // Money written off stays where it went: such a receipt is kept, and the user is told
        // the orders it paid. Approved receipts are kept without a word.
        SqlQuery q(m_db, QStringLiteral("SELECT 编号, 日期, 金额, 已核销 FROM ywsk WHERE ") +
                             ticks.tickedCondition() +
                             QStringLiteral(" AND ABS(COALESCE(已核销, 0)) >= 0.005 ORDER BY 编号"));
        q.bind(ticks.tickedParams()).exec();
        QList<QVariantList> writtenOff;
        while (q.next())
            writtenOff << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3)};
        WriteOffStore writeOff(m_db);
        for (const QVariantList &r : std::as_const(writtenOff)) {
            // When the write-off names no order for the receipt, the line shows the written-off
            // amount instead of order numbers.
            const QStringList orders = writeOff.ordersPaidBy(r.at(0));
            kept << QStringLiteral("%1 收款 %2 元：%3")
                        .arg(
                            r.at(1).toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")),
                            Cents::text(Cents::of(r.at(2))),
                            orders.isEmpty()
                                ? QStringLiteral("已核销 %1 元").arg(Cents::text(Cents::of(r.at(3))))
                                : QStringLiteral("已核销到业务单 %1").arg(orders.join(QStringLiteral("、"))));
        }
        const QString which = ticks.tickedCondition() + QStringLiteral(" AND ") +
                              StateRules::rule(Rule::ReceiptDelete).condition();
        // Amounts are read under lock before the delete, since the rows are gone afterwards and
        // the history needs each deleted receipt's amount.
        const auto before = statesOf(which, ticks.tickedParams(), QStringLiteral("金额"));
        deleted = m_db.execCount(QStringLiteral("DELETE FROM ywsk WHERE ") + which, ticks.tickedParams());
        for (const auto &[key, amount] : before)
            History::record(m_db, {History::receipt,
                                   key,
                                   History::deleted,
                                   QStringLiteral("金额"),
                                   Cents::text(Cents::of(amount)),
                                   {}});
    });
    // The message is built only after the batch, from the lines gathered inside it; an empty list
    // leaves the refusal empty.
    if (refusal)
        *refusal = kept.isEmpty()
                       ? QString()
                       : QStringLiteral("下列收款已核销到业务单，不能删除（钱已记在这些业务单上）：\n") +
                             kept.join(QLatin1Char('\n'));
    return deleted;
}
