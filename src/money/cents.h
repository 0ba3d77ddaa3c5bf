#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Money as whole cents. Amounts are stored as decimals the engines hand back as doubles or
// texts; every comparison and every sum of money is made on cents, never by floating-point
// equality (0.1 + 0.2 is 0.3 here).
namespace Cents {

// A stored amount in cents, halves to the even neighbour; null and empty count as 0. An
// amount past what cents can count (only a damaged or foreign database holds one) gives the
// largest count of that sign: it never wraps round to the other sign.
qint64 of(const QVariant &stored);
qint64 of(double amount);
// The amount to store for a number of cents.
double amount(qint64 cents);

// A typed amount: digits with an optional sign, decimal point and thousands separators
// ("1,234.5", "-3", ".5"); more than two decimals are rounded to cents, halves to even.
// nullopt for anything else, an empty text included.
std::optional<qint64> parse(const QString &typed);

// A typed number in the form parse() takes, rounded to `places` decimals (0 to 4), halves to
// even: its sign, its whole part as digits without leading zeros ("" for none; as many as were
// typed, so a number too large for any amount is still seen as a number) and its decimals as a
// count of the last place's units. nullopt for anything else.
struct Decimal
{
    bool negative = false;
    QString whole;
    qint64 units = 0;
};
std::optional<Decimal> decimal(const QString &typed, int places);

// "1,234.50" (thousands separators, two decimals, "-" before a negative amount).
QString text(qint64 cents);

} // namespace Cents
