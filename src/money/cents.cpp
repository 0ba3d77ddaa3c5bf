#include "money/cents.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// "999" + 1 = "1000", on digits of any length.
QString incremented(const QString &digits)
{
    QString out = digits;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out.at(i) != QLatin1Char('9')) {
            out[i] = QChar(out.at(i).unicode() + 1);
            return out;
        }
        out[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + out;
}

} // namespace

namespace Cents {

qint64 of(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    // A decimal typed amount is rarely exact in binary (2.675 is 2.67499999...): decide on the
    // cents value rounded to 6 places first, so a true half is seen as one. Where 6 more places
    // pass what a double counts exactly (2^53), it has no such noise to lose.
    const double raw = amount * 100.0;
    const double scaled = std::fabs(raw) < 9e9 ? std::round(raw * 1e6) / 1e6 : raw;
    // Converting a double at or past 2^63 to an integer is undefined (it comes out as the
    // most negative count on this machine).
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    if (std::fabs(scaled) >= static_cast<double>(largest))
        return scaled > 0 ? largest : -largest;
    return static_cast<qint64>(std::nearbyint(scaled)); // the default rounding mode sends halves to even
}

qint64 of(const QVariant &stored)
{
    if (stored.isNull())
        return 0;
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed();
        if (text.isEmpty())
            return 0;
        return parse(text).value_or(0);
    }
    return of(stored.toDouble());
}

double amount(qint64 cents)
{
    return static_cast<double>(cents) / 100.0;
}

std::optional<Decimal> decimal(const QString &typed, int places)
{
    static const QRegularExpression form(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.(\\d*))?$"));
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    places = qBound(0, places, 4);
    const QRegularExpressionMatch m = form.match(typed.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2).remove(QLatin1Char(','));
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    qsizetype zeros = 0;
    while (zeros < whole.size() && whole.at(zeros) == QLatin1Char('0'))
        ++zeros;
    whole.remove(0, zeros);

    // The kept places exactly; the digits past them decide the rounding, halves to even.
    Decimal d;
    d.negative = m.captured(1) == QLatin1String("-");
    d.units = places == 0 ? 0 : fraction.left(places).leftJustified(places, QLatin1Char('0')).toLongLong();
    const QString rest = fraction.mid(places);
    if (!rest.isEmpty()) {
        const QChar first = rest.at(0);
        const int lastKept =
            places > 0 ? int(d.units % 10) : (whole.isEmpty() ? 0 : whole.back().digitValue());
        if (first > QLatin1Char('5') ||
            (first == QLatin1Char('5') && (rest.mid(1).contains(nonZero) || lastKept % 2 != 0)))
            ++d.units;
    }
    qint64 unit = 1;
    for (int i = 0; i < places; ++i)
        unit *= 10;
    if (d.units == unit) {
        d.units = 0;
        whole = incremented(whole);
    }
    d.whole = whole;
    return d;
}

std::optional<qint64> parse(const QString &typed)
{
    const std::optional<Decimal> d = decimal(typed, 2);
    if (!d || d->whole.size() > 15)
        return std::nullopt;
    const qint64 cents = d->whole.toLongLong() * 100 + d->units;
    return d->negative ? -cents : cents;
}

QString text(qint64 cents)
{
    const qint64 value = cents < 0 ? -cents : cents;
    QString whole = QString::number(value / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (cents < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') +
           QStringLiteral("%1").arg(value % 100, 2, 10, QLatin1Char('0'));
}

} // namespace Cents
