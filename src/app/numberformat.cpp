/*
 * Writes numbers as display text. formatNumber picks a ';' section by the value's sign and by
 * whether it rounds to zero. formatNumberSection cuts a section into prefix, digit pattern and
 * suffix, then rounds the scaled value to whole digits. plainNumber serves values that have no
 * pattern.
 */
#include "app/numberformat.h"

#include <QStringList>

#include <cfloat>
#include <cmath>

namespace {

// A comma goes before each group of three digits, counted from the right: "1234" gives "1,234".
QString groupThousands(const QString &digits)
{
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

bool isDigitPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// One section of a number format, e.g. "￥,#.00".
QString formatNumberSection(double v, const QString &section, bool withSign)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (isDigitPlaceholder(section[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return section; // a literal section such as an empty zero section
    // Commas or points right before the first placeholder belong to the pattern. So ",#.00" keeps
    // its grouping instead of getting a ',' prefix.
    while (first > 0 && (section[first - 1] == QLatin1Char(',') || section[first - 1] == QLatin1Char('.')))
        --first;
    const QString prefix = section.left(first);
    const QString pattern = section.mid(first, last - first + 1);
    const QString suffix = section.mid(last + 1);

    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    const QString decPattern = point < 0 ? QString() : pattern.mid(point + 1);
    const bool thousands = intPattern.contains(QLatin1Char(','));
    const int minInt = int(intPattern.count(QLatin1Char('0')));
    const int minDec = int(decPattern.count(QLatin1Char('0')));
    const int maxDec = minDec + int(decPattern.count(QLatin1Char('#')));

    // Half away from zero on the decimal value as written, not on its binary neighbour:
    // 2.675 prints as 2.68.
    const double scale = std::pow(10.0, maxDec);
    const double scaled = std::fabs(v) * scale;
    // The nudge grows with the value, so a product just under the half, like 267.4999… for 2.675,
    // still rounds up.
    const double rounded = std::floor(scaled + 0.5 + scaled * 8 * DBL_EPSILON);
    QString digits = QString::number(rounded, 'f', 0);
    // Keeps at least one integer digit: 0.5 at two decimals is 50, padded to "050", then split
    // into "0" and "50".
    if (digits.size() <= maxDec)
        digits = QString(maxDec - digits.size() + 1, QLatin1Char('0')) + digits;
    QString intPart = digits.left(digits.size() - maxDec);
    QString decPart = digits.right(maxDec);
    while (decPart.size() > minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Without a '0' in the integer pattern, 0.5 under ",#.00" prints as ".50".
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    if (thousands)
        intPart = groupThousands(intPart);

    QString out = prefix + intPart;
    if (!decPart.isEmpty())
        out += QLatin1Char('.') + decPart;
    out += suffix;
    // A value that rounds to zero gets no minus sign: -0.001 under "0.00" is "0.00".
    if (withSign && v < 0 && rounded != 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

QString formatNumber(double v, const QString &format)
{
    const QStringList sections = format.split(QLatin1Char(';'));
    // The negative section gets the magnitude with no sign, so "0.00;(0.00)" writes -1 as
    // "(1.00)".
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return formatNumberSection(-v, sections[1], false);
    if (sections.size() > 2) {
        const QString zero = formatNumberSection(0, sections[0], false);
        // The zero section is chosen when the magnitude prints like zero under the first section:
        // 0.004 under "0.00;;-" gives "-".
        if (formatNumberSection(std::fabs(v), sections[0], false) == zero)
            return sections[2].isEmpty() ? QString() : formatNumberSection(0, sections[2], false);
    }
    return formatNumberSection(v, sections[0], true);
}

QString plainNumber(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Whole values below 1e15 are written through qint64, so they show no decimals or exponent.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Rounding at four places can leave "-0", as for -0.00001, and this is written as "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

bool isNumberFormat(const QString &format)
{
    return format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'));
}


bool isNumericValue(const QVariant &value)
{
    // Only number types count here; a string holding "12", or a bool, is not numeric.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}
