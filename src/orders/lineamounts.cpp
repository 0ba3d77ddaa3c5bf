/*
 * Works out an order line's money from what was typed: the price from the tax-inclusive price,
 * then the tax amount and the line amount, all rounded to cents by roundCents. lineFollows reads a
 * line's columns through a callback, picks the step for the edited field and returns 售价, 税额 and 金额
 * for the caller to store. Each step first checks the typed inputs against their ranges and, when
 * one is out of range, leaves the line as it was read. The same ranges back the refusal message
 * for typed values, the amount of an edited line and the order total in words.
 */
#include "orders/lineamounts.h"

#include "app/capitals.h"
#include "db/dberror.h"
#include "db/valuecheck.h"

#include <cmath>

namespace {

// An absent number counts as zero.
double v(const std::optional<double> &x)
{
    return x.value_or(0.0);
}

// An absent number is never out of range.
bool within(const std::optional<double> &x, const NumberRange &range)
{
    return !x || range.holds(*x);
}

// The typed numbers of a line, each in its range. The tax amount and the line amount are
// results and are not looked at.
bool inputsHold(const LineAmounts &line)
{
    return within(line.quantity, kQuantityRange) && within(line.looseQuantity, kQuantityRange) &&
           within(line.price, kPriceRange) && within(line.loosePrice, kPriceRange) &&
           within(line.taxInclusivePrice, kPriceRange) && within(line.discount, kPercentRange) &&
           within(line.taxRate, kPercentRange);
}

void priceFromTaxInclusive(LineAmounts &line)
{
    // Both values are needed, or the price is left as it was. For example, 113 at a 13 rate gives
    // 113 / 1.13 = 100.00.
    if (line.taxInclusivePrice && line.taxRate)
        line.price = roundCents(*line.taxInclusivePrice / (*line.taxRate / 100.0 + 1.0));
}

void recalculate(LineAmounts &line)
{
    const double gross = v(line.price) * v(line.quantity) + v(line.loosePrice) * v(line.looseQuantity);
    // The discount is the percentage kept: 90 keeps 90% of the gross. A present 0 makes the net 0,
    // and only an absent discount leaves the gross. For example, price 10 × quantity 5 at discount
    // 90 gives 45.
    const double net = line.discount ? gross * *line.discount / 100.0 : gross;
    // Without a rate, the tax amount keeps whatever value it was read with. For example, 45 at 13
    // gives a tax of 5.85 and an amount of 50.85.
    if (line.taxRate)
        line.taxAmount = roundCents(net * *line.taxRate / 100.0);
    if (line.taxAmount)
        line.amount = roundCents(net + net * v(line.taxRate) / 100.0);
    else
        line.amount = roundCents(net);
}

} // namespace

const QList<QPair<QString, NumberRange>> &lineInputRanges()
{
    static const QList<QPair<QString, NumberRange>> ranges{
        {QStringLiteral("数量"), kQuantityRange},   {QStringLiteral("散数"), kQuantityRange},
        {QStringLiteral("售价"), kPriceRange},      {QStringLiteral("散数单价"), kPriceRange},
        {QStringLiteral("含税单价"), kPriceRange},  {QStringLiteral("折扣"), kPercentRange},
        {QStringLiteral("税率"), kPercentRange}};
    return ranges;
}

std::optional<NumberRange> lineInputRange(const QString &field)
{
    // Linear search by column name; a column not in the list has no range.
    for (const auto &[name, range] : lineInputRanges())
        if (name == field)
            return range;
    return std::nullopt;
}

QString lineInputRefusal(const QString &field, const QVariant &value)
{
    const std::optional<NumberRange> range = lineInputRange(field);
    const std::optional<double> number = lineNumber(value);
    // No message when the column has no range, the value is empty, or the value is in range.
    if (!range || !number || range->holds(*number))
        return {};
    return QStringLiteral("“%1”超出范围：%2只能在 %3 到 %4 之间。")
        .arg(QString::number(*number, 'g', 15), field, QString::number(range->lowest, 'g', 15),
             QString::number(range->highest, 'g', 15));
}

std::optional<double> lineNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toDouble();
}

double roundCents(double value)
{
    // Money typed as decimals is rarely exact in binary (2.675 is 2.67499999...): decide on
    // the cents scaled value rounded to 9 places, so a true half is seen as one.
    const double scaled = std::round(value * 100.0 * 1e6) / 1e6;
    // For example, 2.675 scales to 267.5 and then rounds to 268, giving 2.68; 2.665 scales to
    // 266.5 and rounds to 266, giving 2.66.
    return std::nearbyint(scaled) / 100.0; // the default rounding mode sends halves to even
}

bool recalculateLine(LineAmounts &line)
{
    if (!inputsHold(line))
        return false;
    recalculate(line);
    return true;
}

bool taxRateChanged(LineAmounts &line)
{
    if (!inputsHold(line))
        return false;
    priceFromTaxInclusive(line);
    // With no rate, the tax amount is cleared, so the amount below is the net alone.
    if (!line.taxRate)
        line.taxAmount.reset();
    recalculate(line);
    return true;
}

bool taxInclusivePriceChanged(LineAmounts &line)
{
    if (!inputsHold(line))
        return false;
    priceFromTaxInclusive(line);
    recalculate(line);
    return true;
}

QVariantMap lineFollows(const std::function<QVariant(const QString &column)> &value, const QString &field)
{
    static const QStringList amounts{QStringLiteral("数量"), QStringLiteral("售价"), QStringLiteral("折扣"),
                                     QStringLiteral("散数"), QStringLiteral("散数单价")};
    const bool rate = field == QStringLiteral("税率");
    const bool inclusive = field == QStringLiteral("含税单价");
    // An edit to any other column returns an empty map, and the caller has nothing to store.
    if (!(rate || inclusive || amounts.contains(field)))
        return {};
    auto get = [&](const char *name) { return lineNumber(value(QString::fromUtf8(name))); };
    LineAmounts line{get("数量"), get("售价"),     get("折扣"), get("散数"), get("散数单价"),
                     get("税率"), get("含税单价"), get("税额"), get("金额")};
    if (rate)
        taxRateChanged(line);
    else if (inclusive)
        taxInclusivePriceChanged(line);
    else
        recalculateLine(line);
    // Absent results are returned as null values, so the column is cleared rather than set to 0.
    auto stored = [](const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); };
    return {{QStringLiteral("售价"), stored(line.price)},
            {QStringLiteral("税额"), stored(line.taxAmount)},
            {QStringLiteral("金额"), stored(line.amount)}};
}

std::optional<double> editedLineAmount(std::optional<double> quantity, std::optional<double> price,
                                       std::optional<double> discount)
{
    if (!within(quantity, kQuantityRange) || !within(price, kPriceRange) || !within(discount, kPercentRange))
        return std::nullopt;
    // Only the main quantity and price count here, with no loose part and no tax. For example, 3 ×
    // 2.5 with no discount gives 7.5.
    const double gross = price.value_or(0) * quantity.value_or(0);
    return roundCents(discount ? gross * *discount / 100.0 : gross);
}

QString orderTotalInWords(double total)
{
    if (!std::isfinite(total))
        throw DbError(QStringLiteral("合计金额不是有效的数字，本单没有保存。\n请检查各行的数量和单价。"));
    // Also refuses totals at or above the money limit and totals that AmountInCapitals cannot
    // write, so the order is not saved with an amount it cannot print in words.
    if (!(std::fabs(total) < ValueCheck::kMoneyLimit) || !fitsInCapitals(total))
        throw DbError(QStringLiteral("合计金额 %1 太大，不能保存，也写不成大写金额，本单没有保存。\n请检查各行的数量和单价。")
                          .arg(QString::number(total, 'f', 2)));
    return QStringLiteral("人民币") + AmountInCapitals(total);
}
