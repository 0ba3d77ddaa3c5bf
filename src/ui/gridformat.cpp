/*
 * Turns grid values into display text and reads stored and typed text back into values. number()
 * applies a pattern built from 0, #, comma and point, keeping any other leading and trailing
 * characters as literal text. display() chooses the form by the value's type. parseDate() reads a
 * date the user typed. fromStorage() turns date-shaped strings into QDate or QDateTime values.
 */
#include "ui/gridformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace GridFormat {

namespace {

bool isPatternChar(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// Inserts a comma wherever the remaining digit count is a multiple of three. For example,
// "1234567" has n=7, so commas go before index 1 and index 4, giving "1,234,567".
QString groupThousands(const QString &digits)
{
    QString grouped;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return grouped;
}

} // namespace

// Worked example: the pattern "$#,##0.00" with -1234.5 gives prefix "$", intPattern "#,##0" and
// fracPattern "00". That yields plain "1234.50", digits "1,234" and the result "-$1,234.50".
QString number(double value, const QString &pattern)
{
    qsizetype first = 0;
    while (first < pattern.size() && !isPatternChar(pattern.at(first)))
        ++first;
    qsizetype last = pattern.size() - 1;
    while (last >= first && !isPatternChar(pattern.at(last)))
        --last;
    // A pattern with no pattern characters, and any NaN or infinity, falls back to 15 significant
    // digits.
    if (first > last || !qIsFinite(value))
        return QString::number(value, 'g', 15);
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString core = pattern.mid(first, last - first + 1);
    const qsizetype point = core.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? core : core.left(point);
    const QString fracPattern = point < 0 ? QString() : core.mid(point + 1);

    const bool thousands = intPattern.contains(QLatin1Char(','));
    const qsizetype intMin = intPattern.count(QLatin1Char('0'));
    const qsizetype fracMin = fracPattern.count(QLatin1Char('0'));
    const qsizetype fracMax = fracMin + fracPattern.count(QLatin1Char('#'));

    const QString plain = QString::number(qAbs(value), 'f', int(fracMax));
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    QString digits = dot < 0 ? plain : plain.left(dot);
    QString frac = dot < 0 ? QString() : plain.mid(dot + 1);
    // Each '#' adds an optional decimal: with "0.##", 2.5 rounds to "2.50" and trims to "2.5",
    // while the '0' places are kept.
    while (frac.size() > fracMin && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Leading zeros are stripped and then padded back to the count of '0's in the integer part, so
    // 0.4 with "#.0" shows ".4".
    while (!digits.isEmpty() && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() < intMin)
        digits.prepend(QString(intMin - digits.size(), QLatin1Char('0')));
    if (thousands)
        digits = groupThousands(digits);

    // A value that rounds to all zeros loses its sign. For example, -0.004 with "0.##" shows "0",
    // not "-0".
    const bool zero = std::all_of(plain.cbegin(), plain.cend(),
                                  [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    QString text = prefix + digits;
    if (!frac.isEmpty())
        text += QLatin1Char('.') + frac;
    text += suffix;
    return value < 0 && !zero ? QLatin1Char('-') + text : text;
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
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
        // A time of exactly midnight is taken as a date-only value and shows just the day.
        return dt.time() == QTime(0, 0)
                   ? day
                   : day + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    // Binary data is never shown as text.
    case QMetaType::QByteArray:
        return {};
    case QMetaType::Double:
    case QMetaType::Float:
        // With no pattern, doubles use 15 significant digits and integers use their plain text.
        // With a pattern, both go through number().
        return pattern.isEmpty() ? QString::number(value.toDouble(), 'g', 15)
                                 : number(value.toDouble(), pattern);
    default:
        if (isNumber(value))
            return pattern.isEmpty() ? value.toString() : number(value.toDouble(), pattern);
        return value.toString();
    }
}

std::optional<QDate> parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The locale's short format is tried first, with an ISO-like year-month-day form as a
    // fallback. Empty or unreadable text gives nullopt.
    QDate date = QLocale().toDate(t, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QVariant fromStorage(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    auto dashesAt = [&s] { return s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-'); };
    // The size is checked before dashesAt reads positions 4 and 7, so those reads are in range. A
    // string that is shaped like a date but is invalid is returned unchanged.
    if (s.size() == 10 && dashesAt()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QVariant(d) : value;
    }
    if (s.size() == 19 && dashesAt() && s.at(10) == QLatin1Char(' ')) {
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? QVariant(dt) : value;
    }
    return value;
}

} // namespace GridFormat
