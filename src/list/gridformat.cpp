/*
 * Turns stored values into the text a grid shows, and amounts into cents for footers. display
 * picks a form by the value's type: dates through the locale's short form, doubles through number,
 * which sends formatNumber only finite values with a number pattern and uses plainNumber
 * otherwise. fromStorage runs first where values come from the database, turning canonical date
 * text into dates, so display sees them as dates. centsAsShown and showsCents let a footer sum
 * what its rows show.
 */
#include "list/gridformat.h"

#include <cfloat>
#include <cmath>

#include "app/numberformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace GridFormat {

QString number(double value, const QString &pattern)
{
    if (!isNumberFormat(pattern) || !qIsFinite(value))
        return plainNumber(value);
    return formatNumber(value, pattern);
}

bool isNumber(const QVariant &value)
{
    return isNumericValue(value);
}

QString display(const QVariant &value, const QString &pattern)
{
    if (value.isNull())
        return {};
    const QLocale locale;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QString day = locale.toString(dt.date(), QLocale::ShortFormat);
        // A date-time at exactly 00:00:00 shows as its day alone, so a date stored as a date-time
        // looks like a plain date.
        return dt.time() == QTime(0, 0)
                   ? day
                   : day + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QByteArray:
        return {};
    case QMetaType::Double:
    case QMetaType::Float:
        return pattern.isEmpty() ? plainNumber(value.toDouble()) : number(value.toDouble(), pattern);
    default:
        // Other numeric types keep their own text without a pattern, so integers show no decimals;
        // with one they go through number as doubles.
        if (isNumber(value))
            return pattern.isEmpty() ? value.toString() : number(value.toDouble(), pattern);
        return value.toString();
    }
}

namespace {

// The number written with `count` ASCII digits from `from`, or -1.
int digitsAt(const QString &s, int from, int count)
{
    int n = 0;
    // The caller must keep from + count within the string; fromStorage checks the length before
    // every call.
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

} // namespace

QVariant fromStorage(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    // Read by hand: a page holds hundreds of these, and the general date parser costs more
    // than reading the page itself.
    const QString s = value.toString();
    // A length of 10 is a date and 19 a date-time; both lengths put the dashes at 4 and 7, so
    // these checks are within range.
    if ((s.size() != 10 && s.size() != 19) || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return value;
    const int year = digitsAt(s, 0, 4);
    const QDate d(year, digitsAt(s, 5, 2), digitsAt(s, 8, 2));
    // QDate accepts negative years, so the -1 that digitsAt returns for a bad year needs its own
    // check; a bad month or day already makes the date invalid.
    if (year < 0 || !d.isValid())
        return value;
    if (s.size() == 10)
        return d;
    if (s.at(10) != QLatin1Char(' ') || s.at(13) != QLatin1Char(':') || s.at(16) != QLatin1Char(':'))
        return value;
    // A non-digit gives -1, which makes the time invalid, so "12:3x:00" leaves the value as text.
    const QTime t(digitsAt(s, 11, 2), digitsAt(s, 14, 2), digitsAt(s, 17, 2));
    if (!t.isValid())
        return value;
    return QDateTime(d, t);
}

} // namespace GridFormat

qint64 GridFormat::centsAsShown(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double scaled = std::fabs(value) * 100.0;
    // A decimal half is seen as one where the cents still have places to spare; beyond that
    // the value is whole cents already.
    const auto cents = static_cast<qint64>(scaled < 1e15 ? std::floor(scaled + 0.5 + scaled * 8 * DBL_EPSILON)
                                                         : std::min(std::round(scaled), 9.2e18));
    return value < 0 ? -cents : cents;
}

bool GridFormat::showsCents(const QString &pattern)
{
    // Only the places right after the first point count: ",0.00" and "0.0#" give 2, "0.000" gives
    // 3 and fails.
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    if (point < 0)
        return false;
    int places = 0;
    for (qsizetype i = point + 1;
         i < pattern.size() && (pattern.at(i) == QLatin1Char('0') || pattern.at(i) == QLatin1Char('#')); ++i)
        ++places;
    return places == 2;
}
