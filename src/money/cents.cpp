#include "money/cents.h"

#include <QRegularExpression>

#include <cmath>

namespace Cents {

qint64 of(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    // A decimal typed amount is rarely exact in binary (2.675 is 2.67499999...): decide on the
    // cents value rounded to 6 places first, so a true half is seen as one.
    const double scaled = std::round(amount * 100.0 * 1e6) / 1e6;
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

std::optional<qint64> parse(const QString &typed)
{
    static const QRegularExpression form(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.(\\d*))?$"));
    const QString text = typed.trimmed();
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2).remove(QLatin1Char(','));
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (whole.size() > 15)
        return std::nullopt;
    // Whole cents exactly; digits past the second decimal decide the rounding, halves to even.
    qint64 cents = whole.toLongLong() * 100 + fraction.left(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    const QString rest = fraction.mid(2);
    if (!rest.isEmpty()) {
        const QChar first = rest.at(0);
        const bool beyondHalf = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        if (first > QLatin1Char('5') || (first == QLatin1Char('5') && (beyondHalf || cents % 2 != 0)))
            ++cents;
    }
    return m.captured(1) == QLatin1String("-") ? -cents : cents;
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
