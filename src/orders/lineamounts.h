#pragma once

#include <QVariant>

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

// A cell of a line as one of the numbers above: an empty cell (null or blank) is no number.
std::optional<double> lineNumber(const QVariant &value);

// Rounds to cents, halves to the even neighbour (2.345 → 2.34, 2.355 → 2.36).
double roundCents(double value);

// After 数量, 售价, 折扣, 散数 or 散数单价 changed: tax amount and line amount.
void recalculateLine(LineAmounts &line);
// After 税率 changed: the price follows a tax-inclusive price, an emptied rate empties the
// tax amount, then the line is recalculated.
void taxRateChanged(LineAmounts &line);
// After 含税单价 changed: the price follows it when a rate is set, then the line is recalculated.
void taxInclusivePriceChanged(LineAmounts &line);

// A line's amount in the order edit window: price × quantity, times the discount when one is
// set; not rounded (the order total is).
double editedLineAmount(std::optional<double> quantity, std::optional<double> price,
                        std::optional<double> discount);
