/*
 * Parses a typed date by trying the locale's short format, then its long format, then five fixed
 * patterns in order, and stops at the first valid date. shortDateText writes a date back in the
 * locale's short format.
 */
#include "app/userdate.h"

#include <QLocale>

std::optional<QDate> parseUserDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale locale;
    QDate d = locale.toDate(t, QLocale::ShortFormat);
    if (!d.isValid())
        d = locale.toDate(t, QLocale::LongFormat);
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日", "yyyyMMdd"}) {
        if (d.isValid())
            break;
        d = QDate::fromString(t, QString::fromUtf8(format));
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString shortDateText(const QDate &date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}
