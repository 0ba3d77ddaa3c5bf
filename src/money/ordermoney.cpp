/*
 * Builds SQL fragments over an order row's total, received amount and state, each optionally
 * qualified by a table alias, by joining the column helper with the state rules' conditions.
 */
#include "money/ordermoney.h"

#include "rules/staterules.h"

namespace {

// Prefixes the column with the alias and a dot, so alias s gives s.总金额; an empty alias leaves the
// bare column name.
QString column(const QString &alias, const char *name)
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QString::fromUtf8(name);
}

} // namespace

namespace OrderMoney {

QString isSale(const QString &alias)
{
    return StateRules::rule(Rule::OrderSale).condition(alias);
}

QString received(const QString &alias)
{
    return QStringLiteral("(CASE WHEN %1 = '%2' THEN COALESCE(%3, 0) ELSE COALESCE(%4, 0) END)")
        .arg(column(alias, "状态"), States::paid, column(alias, "总金额"), column(alias, "已收金额"));
}

QString owed(const QString &alias)
{
    return QStringLiteral("(CASE WHEN %1 THEN COALESCE(%2, 0) - COALESCE(%3, 0) ELSE 0 END)")
        .arg(StateRules::rule(Rule::OrderOwes).condition(alias), column(alias, "总金额"),
             column(alias, "已收金额"));
}

QString owes(const QString &alias)
{
    return QStringLiteral("(%1 AND COALESCE(%2, 0) - COALESCE(%3, 0) >= 0.005)")
        .arg(StateRules::rule(Rule::OrderOwes).condition(alias), column(alias, "总金额"),
             column(alias, "已收金额"));
}

} // namespace OrderMoney
