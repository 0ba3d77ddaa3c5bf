/*
 * ReportDataset stores field names and rows as variant lists. ReportData files datasets and
 * variables under lower-cased names, while keeping the dataset names as bound, in binding order.
 * formatReportValue picks a rendering by the value's type first, then by whether the format is a
 * number or a date pattern, and falls back to the value's own text.
 */
#include "reports/reportdata.h"

#include "app/numberformat.h"

#include <cfloat>
#include <cmath>

ReportDataset::ReportDataset(const QStringList &fields, const QList<QVariantList> &rows)
    : m_fields(fields), m_rows(rows)
{
}

ReportDataset ReportDataset::fromQuery(SqlQuery &query)
{
    return ReportDataset(RowSet::read(query));
}

ReportDataset ReportDataset::fromQuery(Database &db, const QString &sql, const QVariantMap &params)
{
    return ReportDataset(RowSet::read(db, sql, params));
}

ReportDataset ReportDataset::fromMaps(const QList<QVariantMap> &rows)
{
    // Works in two passes: the first collects the union of keys, the second fills every row in
    // that field order. Rows {a:1, b:2} and {c:3} give fields a, b, c and rows [1, 2, invalid] and
    // [invalid, invalid, 3].
    ReportDataset set;
    for (const QVariantMap &row : rows)
        for (auto it = row.begin(); it != row.end(); ++it)
            if (!set.m_fields.contains(it.key()))
                set.m_fields << it.key();
    for (const QVariantMap &row : rows) {
        QVariantList values;
        for (const QString &field : std::as_const(set.m_fields))
            values << row.value(field);
        set.m_rows << values;
    }
    return set;
}

int ReportDataset::fieldIndex(const QString &field) const
{
    // A linear, case-insensitive search; the first matching field wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportDataset::value(int row, const QString &field) const
{
    const int column = fieldIndex(field);
    // Rows shorter than the field list, which appendRow allows, read as invalid for the missing
    // columns.
    if (column < 0 || row < 0 || row >= m_rows.size() || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

void ReportDataset::appendRow(const QVariantList &values)
{
    m_rows << values;
}

void ReportData::bindDataset(const QString &name, const ReportDataset &dataset)
{
    // Rebinding a name in another letter case replaces the dataset but keeps the first spelling
    // and its place in m_names.
    if (!m_datasets.contains(name.toLower()))
        m_names << name;
    m_datasets.insert(name.toLower(), dataset);
}

void ReportData::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name.toLower(), value);
}

void ReportData::clear()
{
    m_datasets.clear();
    m_names.clear();
    m_variables.clear();
}

const ReportDataset *ReportData::dataset(const QString &name) const
{
    const auto it = m_datasets.constFind(name.toLower());
    // The pointer points into the hash, so a later bind or clear can leave it dangling.
    return it == m_datasets.constEnd() ? nullptr : &it.value();
}

QVariant ReportData::variable(const QString &name) const
{
    return m_variables.value(name.toLower());
}

QDateTime ReportData::now() const
{
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

namespace {

bool isNumber(const QVariant &value, double *out)
{
    if (isNumericValue(value)) {
        *out = value.toDouble();
        return true;
    }
    // Other types, such as dates or booleans, never count as numbers. Text is trimmed first, so "
    // 12.5 " gives 12.5.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return false;
    // PostgreSQL hands NUMERIC over as text.
    bool ok = false;
    *out = value.toString().trimmed().toDouble(&ok);
    return ok;
}

bool isDateFormat(const QString &format)
{
    // A number format is never a date format; otherwise any one of the letters y, M, d, h, H, m or
    // s makes it one.
    if (isNumberFormat(format))
        return false;
    for (QChar c : format)
        if (QStringLiteral("yMdhHms").contains(c))
            return true;
    return false;
}

QDateTime parseDateText(const QString &text)
{
    const QString t = text.trimmed();
    // The four date-time patterns are tried in order, then a bare date, which becomes midnight;
    // anything else gives an invalid QDateTime.
    for (const QString &f :
         {QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd hh:mm:ss"),
          QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddThh:mm:ss")}) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

} // namespace

QString formatReportValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    double number = 0;
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime) {
        // For dates and times, a format that is not a date pattern is ignored and the defaults
        // below are used.
        const QString f = isDateFormat(format) ? format : QString();
        if (type == QMetaType::QDate)
            return value.toDate().toString(f.isEmpty() ? QStringLiteral("yyyy-MM-dd") : f);
        if (type == QMetaType::QTime)
            return value.toTime().toString(f.isEmpty() ? QStringLiteral("hh:mm:ss") : f);
        const QDateTime dt = value.toDateTime();
        if (!f.isEmpty())
            return dt.toString(f);
        // A date-time at exactly midnight prints as the date alone.
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                    : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    // Number formats also apply to numeric text.
    if (isNumberFormat(format) && isNumber(value, &number))
        return formatNumber(number, format);
    if (isDateFormat(format) && type == QMetaType::QString) {
        const QDateTime dt = parseDateText(value.toString());
        if (dt.isValid())
            return dt.toString(format);
    }
    // Text is never reformatted without a format: "3.10" stays "3.10", while the double 3.1 goes
    // through plainNumber.
    if (type != QMetaType::QString && type != QMetaType::QByteArray && isNumber(value, &number))
        return plainNumber(number);
    return value.toString();
}
