#include "rules/staterules.h"

#include "money/cents.h"

namespace States {

const QStringList &orderStates()
{
    static const QStringList all{QString(),  unprinted, printed, made,   sentOut,
                                 signedBack, posted,    paid,    voided, finished};
    return all;
}

const QStringList &receiptStates()
{
    static const QStringList all{QString(), receiptPrinted, receiptApproved, receiptUsedUp};
    return all;
}

const QStringList &expenseStates()
{
    static const QStringList all{QString(), expenseApproved};
    return all;
}

const QStringList &finishedGoodStates()
{
    static const QStringList all{QString(), delivered, returned};
    return all;
}

const QStringList &purchaseStates()
{
    static const QStringList all{QString(), purchasePosted};
    return all;
}

} // namespace States

namespace {

QString quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The rows of a table by their own state.
StateRule own(Rule rule, const char *table, Write write, const char *stateColumn, bool onlyIn,
              QStringList states, const char *message)
{
    StateRule r;
    r.rule = rule;
    r.table = QString::fromUtf8(table);
    r.write = write;
    r.stateColumn = QString::fromUtf8(stateColumn);
    r.onlyIn = onlyIn;
    r.states = std::move(states);
    r.message = QString::fromUtf8(message);
    return r;
}

// The lines of a document by the state of their document.
StateRule ofParent(Rule rule, const char *table, Write write, const char *parentTable, const char *key,
                   const char *stateColumn, bool onlyIn, QStringList states, const char *message)
{
    StateRule r = own(rule, table, write, stateColumn, onlyIn, std::move(states), message);
    r.parentTable = QString::fromUtf8(parentTable);
    r.parentKey = r.link = QString::fromUtf8(key);
    return r;
}

QList<StateRule> makeRules()
{
    using namespace States;
    QList<StateRule> rules;
    // Orders: the header changes, and the order goes, only while it is unprinted (the order
    // edit window saves lines and header together, so its lines follow the header's rule);
    // lines are corrected (in production too) until money is settled on the order or it is
    // voided; a voided order is neither produced nor a sale nor owes; a paid one owes nothing.
    const QStringList settled{posted, paid, voided};
    rules << own(Rule::OrderEdit, "shd", Write::Update, "状态", true, {unprinted},
                 "业务单记录不是未打印状态，不能修改资料!")
          << ofParent(Rule::OrderLineAdd, "shdsp", Write::Insert, "shd", "送货单号", "状态", false, settled,
                      "业务单已过账、已收款或已作废，不能再增加明细!")
          << ofParent(Rule::OrderLineEdit, "shdsp", Write::Update, "shd", "送货单号", "状态", false, settled,
                      "业务单已过账、已收款或已作废，不能再修改明细!")
          << ofParent(Rule::OrderLineDelete, "shdsp", Write::Delete, "shd", "送货单号", "状态", false,
                      settled, "业务单已过账、已收款或已作废，不能再删除明细!")
          << own(Rule::OrderDelete, "shd", Write::Delete, "状态", true, {unprinted},
                 "制作单不是未打印状态，不能删除制作单!")
          << own(Rule::OrderProduce, "shd", Write::Update, "状态", false, {voided}, "业务单已作废，不能制作!")
          << own(Rule::OrderSale, "shd", Write::Update, "状态", false, {voided}, "业务单已作废。")
          << own(Rule::OrderOwes, "shd", Write::Update, "状态", false, {paid, voided},
                 "业务单已收款或已作废。");
    // Receipts: an approved one is neither changed nor deleted; money written off against
    // orders stays where it went: the receipt keeps its customer and at least the amount
    // written off, and is not deleted.
    StateRule receiptCustomer = own(Rule::ReceiptEditCustomer, "ywsk", Write::Update, "状态", false, {},
                                    "收款已核销到业务单，不能再修改客户！");
    receiptCustomer.columns = QStringList{QStringLiteral("客户名称")};
    receiptCustomer.untouched = QStringLiteral("已核销");
    StateRule receiptAmount = own(Rule::ReceiptEditAmount, "ywsk", Write::Update, "状态", false, {},
                                  "这笔收款已核销 %1 元到业务单，收款金额不能少于 %1 元！");
    receiptAmount.columns = QStringList{QStringLiteral("金额")};
    receiptAmount.floor = QStringLiteral("已核销");
    StateRule receiptDelete = own(Rule::ReceiptDelete, "ywsk", Write::Delete, "状态", false,
                                  {receiptApproved}, "收款记录已审核或已核销，不能删除！");
    receiptDelete.untouched = QStringLiteral("已核销");
    rules << own(Rule::ReceiptEdit, "ywsk", Write::Update, "状态", false, {receiptApproved},
                 "收款记录已审核,不能再修改！")
          << receiptCustomer << receiptAmount << receiptDelete;
    rules << own(Rule::ExpenseEdit, "zcdjM", Write::Update, "审核", false, {expenseApproved},
                 "支出记录已审核,不能再修改")
          << own(Rule::ExpenseDelete, "zcdjM", Write::Delete, "审核", false, {expenseApproved},
                 "支出记录已审核,不能再删除");
    rules << own(Rule::FinishedGoodEdit, "cp", Write::Update, "送货", false, {delivered},
                 "成品已送货，不能再修改")
          << own(Rule::FinishedGoodDelete, "cp", Write::Delete, "送货", false, {delivered},
                 "成品已送货，不能删除！")
          << own(Rule::FinishedGoodDeliver, "cp", Write::Update, "送货", false, {delivered}, "成品已送货。");
    rules << own(Rule::PurchaseEdit, "purM", Write::Update, "状态", false, {purchasePosted},
                 "进货单已经过账，不能再修改！有错误请开新单冲帐（数量为负数）。")
          << ofParent(Rule::PurchaseLineAdd, "purD", Write::Insert, "purM", "单据编号", "状态", false,
                      {purchasePosted}, "进货单已经过账，不能再增加商品!")
          << ofParent(Rule::PurchaseLineEdit, "purD", Write::Update, "purM", "单据编号", "状态", false,
                      {purchasePosted}, "进货单已经过账，不能再修改！有错误请开新单冲帐（数量为负数）。")
          << ofParent(Rule::PurchaseLineDelete, "purD", Write::Delete, "purM", "单据编号", "状态", false,
                      {purchasePosted}, "进货货品已经过账,不能删除!")
          << own(Rule::PurchaseDelete, "purM", Write::Delete, "状态", false, {purchasePosted},
                 "进货单已过账，不能删除！")
          << own(Rule::PurchasePost, "purM", Write::Update, "状态", false, {purchasePosted},
                 "此进货单已经过账,不能再过账!");
    return rules;
}

// Rules the list kit keeps by itself, whatever the window: the others belong to one store's
// statement (an order's header and its deletion are written by the order store only, a batch,
// a posting) and are not about a row typed in a list.
bool keptByTheKit(Rule rule)
{
    switch (rule) {
    case Rule::OrderEdit:
    case Rule::OrderDelete:
    case Rule::OrderProduce:
    case Rule::OrderSale:
    case Rule::OrderOwes:
    case Rule::FinishedGoodDeliver:
    case Rule::PurchasePost:
        return false;
    default:
        return true;
    }
}

} // namespace

QString StateRule::condition(const QString &alias) const
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString test;
    if (!states.isEmpty()) {
        QStringList list;
        for (const QString &s : states)
            list << quoted(s);
        if (parentTable.isEmpty()) {
            test = QStringLiteral("COALESCE(%1%2, '') %3 (%4)")
                       .arg(a, stateColumn, onlyIn ? QStringLiteral("IN") : QStringLiteral("NOT IN"),
                            list.join(QStringLiteral(", ")));
        } else {
            // Through the row's document: it has one of the states that allow, or none of those
            // that refuse (a line without its document is refused nothing).
            const QString row = alias.isEmpty() ? table : alias;
            test = QStringLiteral(
                       "%1 EXISTS (SELECT 1 FROM %2 p WHERE p.%3 = %4.%5 AND COALESCE(p.%6, '') IN (%7))")
                       .arg(onlyIn ? QString() : QStringLiteral("NOT"), parentTable, parentKey, row, link,
                            stateColumn, list.join(QStringLiteral(", ")));
        }
    }
    if (!untouched.isEmpty()) {
        const QString zero = QStringLiteral("ABS(COALESCE(%1%2, 0)) < 0.005").arg(a, untouched);
        test = test.isEmpty() ? zero : QStringLiteral("%1 AND %2").arg(test, zero);
    }
    return test.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("(%1)").arg(test);
}

bool StateRule::allows(const QString &state, const QVariant &untouchedValue) const
{
    if (!states.isEmpty() && states.contains(state.trimmed().isEmpty() ? QString() : state) != onlyIn)
        return false;
    return untouched.isEmpty() || Cents::of(untouchedValue) == 0;
}

QString StateRule::holdsAfter(const QString &alias) const
{
    if (floor.isEmpty() || columns.isEmpty())
        return QStringLiteral("1 = 1");
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(COALESCE(%1%2, 0) - COALESCE(%1%3, 0) > -0.005)").arg(a, columns.first(), floor);
}

bool StateRule::keepsFloor(const QVariant &amount, const QVariant &floorValue) const
{
    return floor.isEmpty() || Cents::of(amount) >= Cents::of(floorValue);
}

QString StateRule::floorMessage(const QVariant &floorValue) const
{
    return message.contains(QLatin1String("%1")) ? message.arg(Cents::text(Cents::of(floorValue))) : message;
}

namespace StateRules {

const QList<StateRule> &all()
{
    static const QList<StateRule> rules = makeRules();
    return rules;
}

const StateRule &rule(Rule which)
{
    for (const StateRule &r : all())
        if (r.rule == which)
            return r;
    Q_UNREACHABLE();
}

QList<const StateRule *> forWrite(const QString &table, Write write, const QStringList &changed)
{
    QList<const StateRule *> rules;
    for (const StateRule &r : all()) {
        if (!keptByTheKit(r.rule) || r.write != write || r.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        bool applies = r.columns.isEmpty() || write != Write::Update;
        for (const QString &c : r.columns)
            applies = applies || changed.contains(c, Qt::CaseInsensitive);
        if (applies)
            rules << &r;
    }
    return rules;
}

QString changedMeanwhile()
{
    return QStringLiteral("这笔记录已在其他电脑上修改过，现在显示的是修改后的内容，请看过后再改。");
}

} // namespace StateRules
