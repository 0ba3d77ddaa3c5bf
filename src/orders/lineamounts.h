#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The money of one working-list line. Empty numbers are std::nullopt: they count as 0 in the
// arithmetic, and "set" means "not empty".
struct LineAmounts
{
    std::optional<double> quantity;       // 数量
    std::optional<double> price;          // 售价, before tax
    std::optional<double> discount;       // 折扣, percent of the price
    std::optional<double> looseQuantity;  // 散数
    std::optional<double> loosePrice;     // 散数单价
    std::optional<double> taxRate;        // 税率, percent
    std::optional<double> taxInclusivePrice; // 含税单价
    std::optional<double> taxAmount;      // 税额
    std::optional<double> amount;         // 金额
};

// The numbers a line field may take, bounds included; NaN and infinity are in no range.
struct NumberRange
{
    double lowest;
    double highest;
    bool holds(double value) const { return value >= lowest && value <= highest; }
};

// Quantities and prices stay within ten million either way, percentages within 0–100. Then
// every amount of a line — (price × quantity + loose price × loose quantity) at full price
// with 100 % tax — stays below 4 × 10^14: within the 15 whole digits of the money columns of
// the order lines and far within what the capitals write.
inline constexpr NumberRange kQuantityRange{-1e7, 1e7}; // 数量, 散数
inline constexpr NumberRange kPriceRange{-1e7, 1e7};    // 售价, 散数单价, 含税单价
inline constexpr NumberRange kPercentRange{0, 100};     // 折扣, 税率

// The range of a line field that is typed as a number, by its column name; nullopt for the
// others (金额 and 税额 are computed).
std::optional<NumberRange> lineInputRange(const QString &field);
// Every typed number field of a line with its range, for a grid to declare.
const QList<QPair<QString, NumberRange>> &lineInputRanges();

// Why `value` cannot be typed into the line field (outside its range, as a grid that declares
// the ranges says it); empty when it can, or when the field has no range.
QString lineInputRefusal(const QString &field, const QVariant &value);

// A cell of a line as one of the numbers above: an empty cell (null or blank) is no number.
std::optional<double> lineNumber(const QVariant &value);

// Rounds to cents, halves to the even neighbour (2.345 → 2.34, 2.355 → 2.36).
double roundCents(double value);

// The calculations below refuse a line whose typed numbers lie outside their ranges (which
// NaN and infinity always do): they return false and leave the line as it was, so nothing
// that is not a storable amount is ever computed.

// After 数量, 售价, 折扣, 散数 or 散数单价 changed: tax amount and line amount.
bool recalculateLine(LineAmounts &line);
// After 税率 changed: the price follows a tax-inclusive price, an emptied rate empties the
// tax amount, then the line is recalculated.
bool taxRateChanged(LineAmounts &line);
// After 含税单价 changed: the price follows it when a rate is set, then the line is recalculated.
bool taxInclusivePriceChanged(LineAmounts &line);

// What follows a change of `field` in a line whose numbers `value` gives by column name: the
// price (after a tax rate or tax-inclusive price), the tax amount and the amount, null where
// empty; empty when nothing follows that field. The working list and an order's lines alike.
QVariantMap lineFollows(const std::function<QVariant(const QString &column)> &value, const QString &field);

// A line's amount in the order edit window: price × quantity, times the discount when one is
// set, to the cent (halves to even), as the working list's amounts and the order total are.
// nullopt when a number lies outside its range.
std::optional<double> editedLineAmount(std::optional<double> quantity, std::optional<double> price,
                                       std::optional<double> discount);

// "人民币" and the order total in capitals, as an order stores and prints it. Throws DbError
// when the total is no amount the order's money column and the capitals can hold.
QString orderTotalInWords(double total);
