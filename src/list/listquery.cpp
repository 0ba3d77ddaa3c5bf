/*
 * Builds the SQL of a list from its query and the values typed. The ListFilter factories fill only
 * the fields their kind reads. build copies the query's select, parameters, order and key,
 * replaces the marks in the select, then adds one parenthesized condition for each filter that has
 * a value, binding every typed value as a new parameter, and finally appends WHERE and GROUP BY.
 * The two statement overloads differ only in when a text index may be used: always on a bare
 * dialect, or after the database counts its matches.
 */
#include "list/listquery.h"

#include "app/userdate.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/schema.h"

#include <QRegularExpression>

#include <optional>

QString likePattern(const QString &text)
{
    // Nothing in the text is escaped, so typed wildcards keep their meaning.
    return QLatin1Char('%') + text + QLatin1Char('%');
}

ListFilter ListFilter::smart(const QString &name, const QString &label, const QStringList &columns)
{
    ListFilter f;
    f.kind = Kind::Smart;
    f.name = name;
    f.label = label;
    f.columns = columns;
    return f;
}

ListFilter ListFilter::dateRange(const QString &fromName, const QString &fromLabel, const QString &toName,
                                 const QString &toLabel, const QString &column)
{
    ListFilter f;
    f.kind = Kind::DateRange;
    f.name = fromName;
    f.label = fromLabel;
    f.toName = toName;
    f.toLabel = toLabel;
    f.columns = {column};
    return f;
}

ListFilter ListFilter::contains(const QString &name, const QString &label, const QString &column, bool pastValues)
{
    ListFilter f;
    f.kind = Kind::Contains;
    f.name = name;
    f.label = label;
    f.columns = {column};
    f.pastValues = pastValues;
    return f;
}

ListFilter ListFilter::equals(const QString &name, const QString &label, const QString &column, bool pastValues)
{
    // equals and like start from contains so that all three fill the same fields; only the kind
    // differs.
    ListFilter f = contains(name, label, column, pastValues);
    f.kind = Kind::Equals;
    return f;
}

ListFilter ListFilter::like(const QString &name, const QString &label, const QString &column, bool pastValues)
{
    ListFilter f = contains(name, label, column, pastValues);
    f.kind = Kind::Like;
    return f;
}

ListFilter ListFilter::check(const QString &name, const QString &label, const QString &condition)
{
    ListFilter f;
    f.kind = Kind::Check;
    f.name = name;
    f.label = label;
    f.condition = condition;
    return f;
}

ListFilter ListFilter::choice(const QString &name, const QString &label, const QList<QPair<QString, QString>> &choices)
{
    ListFilter f;
    f.kind = Kind::Choice;
    f.name = name;
    f.label = label;
    f.choices = choices;
    return f;
}

QString ListStatement::countSql() const
{
    return QStringLiteral("SELECT COUNT(*) FROM (%1) AS t").arg(select);
}

const ListFilter *ListQuery::filter(const QString &name) const
{
    // A date range is found by either of its names; the first filter in list order wins.
    for (const ListFilter &f : filters)
        if (f.name == name || (f.kind == ListFilter::Kind::DateRange && f.toName == name))
            return &f;
    return nullptr;
}

namespace {

// Whether a LIKE pattern's text could be found in the text form of a date or date-time: the
// engines write them with digits, "-", ":", "." or blanks (PostgreSQL's "infinity" aside).
bool couldBeInDate(const QString &text)
{
    // Beside digits and separators, the letters of "infinity" in both cases and the LIKE wildcards
    // % and _ are allowed, so a search made only of these keeps date columns.
    static const QString held = QStringLiteral("0123456789 -:./+TZinfityINFITY%_");
    for (const QChar c : text)
        if (!held.contains(c))
            return false;
    return true;
}

bool isDateColumn(const QString &table, const QString &column)
{
    const TableDef *t = Schema::table(table);
    // A qualified column such as "alias.col" is looked up by its last part; an unknown table or
    // column counts as not a date, so that column stays searched.
    const ColumnDef *c = t ? t->column(column.section(QLatin1Char('.'), -1)) : nullptr;
    return c && (c->type == ColumnType::Date || c->type == ColumnType::DateTime);
}

} // namespace

ListStatement ListQuery::statement(const Dialect &d, const QVariantMap &values) const
{
    return build(d, values, [](const QString &) { return true; });
}

ListStatement ListQuery::statement(Database &db, const QVariantMap &values, int indexedRows) const
{
    return build(db.dialect(), values, [&](const QString &phrases) {
        // The limit passed is one past indexedRows, so with the default 5000 a result of 5001 is
        // enough to leave the index out.
        return db.textIndexMatches(table, phrases, indexedRows + 1) <= indexedRows;
    });
}

ListStatement ListQuery::build(const Dialect &d, const QVariantMap &values,
                               const std::function<bool(const QString &phrases)> &useIndex) const
{
    ListStatement s{select, params, orderBy, key};
    QStringList conditions;
    if (!where.isEmpty())
        conditions << QLatin1Char('(') + where + QLatin1Char(')');
    // Parameter names are made here, ASCII and apart from the list's own and the grid's.
    int n = 0;
    auto param = [&](const QVariant &value) {
        const QString name = QStringLiteral("lf%1").arg(n++);
        s.params.insert(name, value);
        return name;
    };
    // Whole days, whatever time of day the column carries; nothing while a bound is missing.
    auto dateRange = [&](const ListFilter &f, const QString &column) -> std::optional<QString> {
        const auto from = parseUserDate(values.value(f.name).toString());
        const auto to = parseUserDate(values.value(f.toName).toString());
        if (!from || !to)
            return std::nullopt;
        const QString first = param(*from);
        // The upper bound is the day after the last one, compared with <, so any time of day on
        // the last day is inside.
        const QString end = param(to->addDays(1));
        return QStringLiteral("(%1 >= :%2 AND %1 < :%3)").arg(column, first, end);
    };
    if (s.select.contains(QLatin1Char('{'))) {
        // A name is letters, digits or underscores and the column anything without braces; text
        // that does not match the pattern stays in the select as written.
        static const QRegularExpression mark(QStringLiteral("\\{([A-Za-z0-9_]+):([^{}]+)\\}"));
        QString made;
        qsizetype done = 0;
        for (auto it = mark.globalMatch(s.select); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1);
            const QString column = m.captured(2).trimmed();
            // The mark stays unchanged unless its name is "day" or an inside DateRange filter.
            QString replacement = m.captured(0);
            if (name == QLatin1String("day")) {
                replacement = d.dayOf(column);
            } else if (const ListFilter *f = filter(name);
                       f && f->kind == ListFilter::Kind::DateRange && f->inside) {
                // "1 = 1" keeps the select valid while a bound is missing, so the range narrows
                // nothing.
                replacement = dateRange(*f, column).value_or(QStringLiteral("1 = 1"));
            }
            // Copies the text between the previous mark and this one, then the replacement.
            made += QStringView(s.select).mid(done, m.capturedStart() - done);
            made += replacement;
            done = m.capturedEnd();
        }
        made += QStringView(s.select).mid(done);
        s.select = made;
    }
    for (const ListFilter &f : filters) {
        const QString text = values.value(f.name).toString();
        switch (f.kind) {
        case ListFilter::Kind::Smart: {
            if (text.isEmpty())
                break;
            // A date searched as text cannot hold a text with letters or Chinese in it: such a
            // search leaves it out, which finds the same rows and lets the text columns' index
            // serve the rest.
            QStringList searched;
            for (const QString &column : f.columns)
                if (!f.textColumns.contains(column) || couldBeInDate(text) || !isDateColumn(table, column))
                    searched << column;
            // Where the table's text index holds every column searched, it narrows the rows
            // first; the LIKE conditions still decide, so the rows are those of a plain scan.
            if (d.coversText(table, searched)) {
                const QString phrases = Dialect::trigramQuery(text);
                // An empty phrase set adds no index condition; the LIKE conditions below still
                // run.
                if (!phrases.isEmpty() && useIndex(phrases))
                    conditions << d.textIndexCondition(table, param(phrases));
            }
            if (searched.isEmpty()) {
                // Every column was dropped, so no row can match; a false condition says so without
                // running any LIKE.
                conditions << QStringLiteral("(1 = 0)");
                break;
            }
            QStringList any;
            for (const QString &column : searched)
                any << d.like(f.textColumns.contains(column) ? d.asText(column) : column, param(likePattern(text)));
            conditions << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            break;
        }
        case ListFilter::Kind::DateRange:
            // An inside range is already in the select through its mark, so adding it here would
            // apply it twice.
            if (!f.inside)
                if (const auto condition = dateRange(f, f.columns.value(0)))
                    conditions << *condition;
            break;
        case ListFilter::Kind::Contains:
            if (!text.isEmpty())
                conditions << QLatin1Char('(') + d.like(f.columns.value(0), param(likePattern(text))) + QLatin1Char(')');
            break;
        case ListFilter::Kind::Equals:
            // A whole value: blanks typed around it are no part of it.
            if (!text.trimmed().isEmpty())
                conditions << QStringLiteral("(%1 = :%2)").arg(f.columns.value(0), param(text.trimmed()));
            break;
        case ListFilter::Kind::Like:
            // The pattern as typed, without added wildcards; blanks around it are no part of it.
            if (!text.trimmed().isEmpty())
                conditions << QLatin1Char('(') + d.like(f.columns.value(0), param(text.trimmed())) + QLatin1Char(')');
            break;
        case ListFilter::Kind::Choice: {
            // No value picks the first option; an index outside the options gives an empty pair
            // and so no condition.
            const int chosen = values.contains(f.name) ? values.value(f.name).toInt() : 0;
            const QString condition = f.choices.value(chosen).second;
            if (!condition.isEmpty())
                conditions << QLatin1Char('(') + condition + QLatin1Char(')');
            break;
        }
        case ListFilter::Kind::Check:
            if (values.value(f.name).toBool())
                conditions << QLatin1Char('(') + f.condition + QLatin1Char(')');
            break;
        }
    }
    if (!conditions.isEmpty())
        s.select += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!groupBy.isEmpty())
        s.select += QStringLiteral(" GROUP BY ") + groupBy;
    return s;
}
