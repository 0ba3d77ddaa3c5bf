#include "orders/lineamounts.h"

#include <cmath>

namespace {

double v(const std::optional<double> &x)
{
    return x.value_or(0.0);
}

void priceFromTaxInclusive(LineAmounts &line)
{
    if (line.taxInclusivePrice && line.taxRate)
        line.price = roundCents(*line.taxInclusivePrice / (*line.taxRate / 100.0 + 1.0));
}

} // namespace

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
    return std::nearbyint(scaled) / 100.0; // the default rounding mode sends halves to even
}

void recalculateLine(LineAmounts &line)
{
    const double gross = v(line.price) * v(line.quantity) + v(line.loosePrice) * v(line.looseQuantity);
    const double net = line.discount ? gross * *line.discount / 100.0 : gross;
    if (line.taxRate)
        line.taxAmount = roundCents(net * *line.taxRate / 100.0);
    if (line.taxAmount)
        line.amount = roundCents(net + net * v(line.taxRate) / 100.0);
    else
        line.amount = roundCents(net);
}

void taxRateChanged(LineAmounts &line)
{
    priceFromTaxInclusive(line);
    if (!line.taxRate)
        line.taxAmount.reset();
    recalculateLine(line);
}

void taxInclusivePriceChanged(LineAmounts &line)
{
    priceFromTaxInclusive(line);
    recalculateLine(line);
}

double editedLineAmount(std::optional<double> quantity, std::optional<double> price,
                        std::optional<double> discount)
{
    const double gross = price.value_or(0) * quantity.value_or(0);
    return discount ? gross * *discount / 100.0 : gross;
}
