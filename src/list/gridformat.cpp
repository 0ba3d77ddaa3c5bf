#include "list/gridformat.h"

#include "app/numberformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace GridFormat {

QString number(double value, const QString &pattern)
{
    if (!isNumberFormat(pattern) || !qIsFinite(value))
        return QString::number(value, 'g', 15);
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
        return dt.time() == QTime(0, 0)
                   ? day
                   : day + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QByteArray:
        return {};
    case QMetaType::Double:
    case QMetaType::Float:
        return pattern.isEmpty() ? QString::number(value.toDouble(), 'g', 15)
                                 : number(value.toDouble(), pattern);
    default:
        if (isNumber(value))
            return pattern.isEmpty() ? value.toString() : number(value.toDouble(), pattern);
        return value.toString();
    }
}

QVariant fromStorage(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    auto dashesAt = [&s] { return s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-'); };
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
