#include "db/dialect.h"

#include <QDate>
#include <QDateTime>

QString Dialect::like(const QString &column, const QString &param) const
{
    // SQLite's LIKE already ignores ASCII case.
    return isPostgres() ? QStringLiteral("%1 ILIKE :%2").arg(column, param)
                        : QStringLiteral("%1 LIKE :%2").arg(column, param);
}

QString Dialect::asText(const QString &column) const
{
    return isPostgres() ? QStringLiteral("CAST(%1 AS TEXT)").arg(column) : column;
}

QString Dialect::dayOf(const QString &expr) const
{
    return isPostgres() ? QStringLiteral("CAST(%1 AS DATE)").arg(expr) : QStringLiteral("date(%1)").arg(expr);
}

QString Dialect::limit(int rows) const
{
    return QStringLiteral(" LIMIT %1").arg(rows);
}

QString Dialect::timestampParam(const QString &name) const
{
    // Date-times go to PostgreSQL as text (see bindValue()).
    return isPostgres() ? QStringLiteral("CAST(:%1 AS TIMESTAMP)").arg(name) : QLatin1Char(':') + name;
}

QString Dialect::forUpdate() const
{
    return isPostgres() ? QStringLiteral(" FOR UPDATE") : QString();
}

QString Dialect::foldedName(const QString &name) const
{
    if (!isPostgres())
        return name;
    QString folded = name;
    for (QChar &c : folded)
        if (c.unicode() < 128)
            c = c.toLower();
    return folded;
}

QVariant Dialect::bindValue(const QVariant &value) const
{
    if (value.isNull())
        return value;
    // The PostgreSQL driver sends date-times converted to UTC, which a TIMESTAMP column would
    // keep shifted by the zone difference; as text they arrive as the wall-clock time meant.
    if (isPostgres())
        return value.typeId() == QMetaType::QDateTime
                   ? QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                   : value;
    // SQLite keeps dates as text; one form keeps comparisons, sorting and date() consistent.
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

void Dialect::setTextIndex(const QString &table, const QString &key, const QStringList &columns)
{
    m_textIndexes.insert(table, TextIndex{key, columns});
}

bool Dialect::coversText(const QString &table, const QStringList &columns) const
{
    const auto it = m_textIndexes.constFind(table);
    if (it == m_textIndexes.cend() || columns.isEmpty())
        return false;
    // A column may be named with its table ("shdsp.名称") where the list joins another.
    for (const QString &c : columns)
        if (!it->columns.contains(c.startsWith(table + QLatin1Char('.')) ? c.mid(table.size() + 1) : c))
            return false;
    return true;
}

QString Dialect::textIndexCondition(const QString &table, const QString &param) const
{
    const TextIndex ix = m_textIndexes.value(table);
    return QStringLiteral("%1.%2 IN (SELECT rowid FROM %1_text WHERE %1_text MATCH :%3)").arg(table, ix.key, param);
}

QString Dialect::trigramQuery(const QString &text)
{
    QStringList phrases;
    QString run;
    auto flush = [&] {
        // Three characters, not three UTF-16 units: the tokenizer counts code points.
        if (run.toUcs4().size() >= 3)
            phrases << QLatin1Char('"') + QString(run).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        run.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_'))
            flush();
        else
            run += c;
    }
    flush();
    return phrases.join(QStringLiteral(" AND "));
}
