/*
 * Checks the parameters of a statement before it is sent, so that SQLite and PostgreSQL refuse the
 * same values. check() first asks writtenColumns() which named parameters an INSERT or UPDATE puts
 * whole into a column of a schema table, and judges each with refusal() against its ColumnDef, so
 * the message names the column. It then goes over every parameter for NUL characters and
 * non-finite numbers. writtenColumns() reads the statement's head with regular expressions and its
 * lists with a Scanner that works at the top level, skipping quoted text and counting parentheses.
 * An unknown table or column gives no pair, so its value gets only the general checks.
 */
#include "db/valuecheck.h"

#include "db/dberror.h"
#include "db/schema.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Only a variant that holds a number counts: a text typed into a number column is left for the
// engine to convert or refuse.
bool isNumberType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Only a floating-point variant can be NaN or infinite here; an integer, or a text such as "inf",
// never counts.
bool isBadNumber(const QVariant &value)
{
    return (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) &&
           !std::isfinite(value.toDouble());
}

// Only a text variant is searched; a byte array with a zero byte is not counted.
bool hasNul(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && value.toString().contains(QChar(0));
}

// Characters as PostgreSQL counts them for VARCHAR(n): code points, so a character outside
// the basic plane counts once.
qsizetype characters(const QString &text)
{
    // A character outside the basic plane is two QChars, a surrogate pair; subtracting one per low
    // surrogate counts it once. Three basic characters and one emoji have size 5 and count 4.
    qsizetype n = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate())
            --n;
    return n;
}

// A number as the user typed it, without an exponent where one is not needed.
QString numberText(double value)
{
    // From 1e18 on, fixed notation would spell out every digit; six significant digits in 'g' form
    // are shown instead, such as "1e+20".
    if (std::fabs(value) >= 1e18)
        return QString::number(value, 'g', 6);
    // A whole number is shown without decimals (1234567 as "1234567"), any other with two (2.5 as
    // "2.50").
    return QString::number(value, 'f', value == std::trunc(value) ? 0 : 2);
}

// Scanning at the statement's top level: outside quotes and parentheses.
class Scanner
{
public:
    explicit Scanner(const QString &sql) : m_sql(sql) {}

    // The position of the parenthesis that closes the one at `open`, or -1.
    qsizetype closing(qsizetype open) const
    {
        // The loop starts at `open` itself, so depth is 1 there; in "(a, f(b))" the inner pair
        // takes it to 2 and back, and the last ")" is returned. Parentheses inside quotes are
        // skipped.
        int depth = 0;
        for (qsizetype i = open; i < m_sql.size(); ++i) {
            const QChar c = m_sql.at(i);
            if (isQuote(c))
                i = endOfQuoted(i);
            else if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                return i;
        }
        // The statement ended before the list closed; callers then pair nothing.
        return -1;
    }

    // The first of the keywords, as a whole word at the top level from `from` on; the
    // statement's end when there is none.
    qsizetype keyword(qsizetype from, const QStringList &words) const
    {
        int depth = 0;
        for (qsizetype i = from; i < m_sql.size(); ++i) {
            const QChar c = m_sql.at(i);
            if (isQuote(c)) {
                i = endOfQuoted(i);
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                --depth;
            } else if (depth == 0 && (i == 0 || !joins(m_sql.at(i - 1)))) {
                for (const QString &w : words)
                    if (m_sql.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0 &&
                        (i + w.size() >= m_sql.size() || !joins(m_sql.at(i + w.size()))))
                        return i;
            }
        }
        // No keyword found: the end, so items() reads to the end of the statement.
        return m_sql.size();
    }

    // The top-level comma-separated items between two positions, trimmed.
    QStringList items(qsizetype begin, qsizetype end) const
    {
        QStringList list;
        int depth = 0;
        qsizetype start = begin;
        // Splits only at commas at depth 0, so "a, f(b, c), 'x,y'" gives three items.
        for (qsizetype i = begin; i < end; ++i) {
            const QChar c = m_sql.at(i);
            if (isQuote(c)) {
                i = endOfQuoted(i);
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                --depth;
            } else if (c == QLatin1Char(',') && depth == 0) {
                list << m_sql.mid(start, i - start).trimmed();
                start = i + 1;
            }
        }
        // The piece after the last comma is added here, so a range without commas gives one item,
        // and an empty range one empty item.
        list << m_sql.mid(start, end - start).trimmed();
        return list;
    }

private:
    // A character that belongs to the same word, or makes the word a parameter (":from").
    static bool joins(QChar c)
    {
        // The colon is counted as part of a word so that a parameter such as ":where" is never
        // taken for the keyword WHERE.
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(':');
    }
    static bool isQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

    // The closing quote of the quoted text or name that starts at i (a doubled quote inside
    // does not close it); the statement's last position when it is not closed.
    qsizetype endOfQuoted(qsizetype i) const
    {
        const QChar quote = m_sql.at(i);
        for (qsizetype j = i + 1; j < m_sql.size(); ++j) {
            if (m_sql.at(j) != quote)
                continue;
            // A doubled quote ('it''s') is an escaped quote inside the text: both are skipped and
            // the scan goes on.
            if (j + 1 < m_sql.size() && m_sql.at(j + 1) == quote) {
                ++j;
                continue;
            }
            return j;
        }
        // The last position ends the caller's loop once it adds one, so an unclosed quote hides
        // the rest of the statement.
        return m_sql.size() - 1;
    }

    // Held by reference: the scanner must not outlive the string it was made from.
    const QString &m_sql;
};

// The parameter name when the expression is just ":name".
QString parameterOf(const QString &expression)
{
    // Only a bare parameter matches: ":qty" gives "qty", while ":qty * 2" or a literal gives an
    // empty name.
    static const QRegularExpression parameter(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_]*)$"));
    const QRegularExpressionMatch m = parameter.match(expression);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Adds a pair only when the expression is a bare parameter and the table has a column of that
// name; anything else adds nothing.
void pair(QList<QPair<QString, const ColumnDef *>> &out, const TableDef &table, const QString &columnName,
          const QString &expression)
{
    const QString param = parameterOf(expression);
    const ColumnDef *column = table.column(columnName);
    if (!param.isEmpty() && column)
        out.append({param, column});
}

} // namespace

namespace ValueCheck {

QString refusal(const ColumnDef &column, const QVariant &value)
{
    // Returns before any type is looked at, so no column kind can refuse NULL.
    if (value.isNull() || !value.isValid())
        return {};
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        // A NaN or infinite double given to a text column is refused here with the column's name;
        // check() would refuse it anyway, but without it.
        if (isBadNumber(value))
            return QStringLiteral("%1不是有效的数字，没有保存。").arg(column.name);
        const QString text = value.toString();
        if (text.contains(QChar(0)))
            return QStringLiteral("%1中含有不能保存的空字符（NUL），请删除它后再保存。").arg(column.name);
        // The QChar count is tested first: counted in code points a text can only be shorter, so
        // one within the size is never counted again. With size 50, 51 QChars holding one
        // surrogate pair count 50 and are taken. Memo columns have no limit.
        if (column.type == ColumnType::Text && text.size() > column.size && characters(text) > column.size)
            return QStringLiteral("%1最多 %2 个字，输入的有 %3 个字，请删短后再保存。")
                .arg(column.name)
                .arg(column.size)
                .arg(characters(text));
        return {};
    }
    case ColumnType::Double:
    case ColumnType::Money:
    case ColumnType::Integer: {
        // A value that is not a number, such as text, is not judged here.
        if (!isNumberType(value))
            return {};
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return QStringLiteral("%1不是有效的数字，没有保存。").arg(column.name);
        // An amount kept to the cent is money whatever its column's type.
        if ((column.type == ColumnType::Money || column.cents) && !(std::fabs(number) < kMoneyLimit))
            return QStringLiteral("%1的数值 %2 太大，金额最多 15 位整数，没有保存。")
                .arg(column.name, numberText(number));
        // The range is tested on the double, so 2147483648 is refused and -2147483648 kept; a
        // fraction such as 2.5 is not refused here.
        if (column.type == ColumnType::Integer &&
            (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()))
            return QStringLiteral("%1的数值 %2 超出了整数的范围，没有保存。")
                .arg(column.name, numberText(number));
        return {};
    }
    default:
        return {};
    }
}

QList<QPair<QString, const ColumnDef *>> writtenColumns(const QString &sql)
{
    static const QRegularExpression insert(QStringLiteral("^\\s*INSERT\\s+INTO\\s+([^\\s(]+)\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+([^\\s(]+)\\s+SET\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression values(QStringLiteral("^\\s*VALUES\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s+(DISTINCT\\s+)?"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<QPair<QString, const ColumnDef *>> out;
    const Scanner scan(sql);

    if (const QRegularExpressionMatch m = insert.match(sql); m.hasMatch()) {
        const TableDef *table = Schema::table(m.captured(1));
        // capturedEnd() - 1 is the "(" the pattern ended on, the start of the column list.
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype close = scan.closing(open);
        if (!table || close < 0)
            return out;
        const QStringList columns = scan.items(open + 1, close);
        QStringList expressions;
        const qsizetype rest = close + 1;
        if (const QRegularExpressionMatch v = values.match(sql.mid(rest)); v.hasMatch()) {
            // The VALUES pattern was matched on the text after the column list; adding `rest`
            // gives its "(" as a position in sql.
            const qsizetype valuesOpen = rest + v.capturedEnd() - 1;
            const qsizetype valuesClose = scan.closing(valuesOpen);
            if (valuesClose < 0)
                return out;
            expressions = scan.items(valuesOpen + 1, valuesClose);
        } else if (const QRegularExpressionMatch s = select.match(sql.mid(rest)); s.hasMatch()) {
            // For INSERT ... SELECT the select list runs to the first top-level FROM, or to the
            // end when there is none.
            const qsizetype begin = rest + s.capturedEnd();
            expressions = scan.items(begin, scan.keyword(begin, {QStringLiteral("FROM")}));
        }
        // Each column pairs with the expression at its position, so the counts must agree; a
        // SELECT * against several columns, for one, pairs nothing.
        if (expressions.size() != columns.size())
            return out;
        for (qsizetype i = 0; i < columns.size(); ++i)
            pair(out, *table, columns.at(i), expressions.at(i));
        return out;
    }

    if (const QRegularExpressionMatch m = update.match(sql); m.hasMatch()) {
        const TableDef *table = Schema::table(m.captured(1));
        if (!table)
            return out;
        const qsizetype begin = m.capturedEnd();
        // The SET list ends at the first top-level WHERE, FROM or RETURNING, or at the end of the
        // statement.
        const qsizetype end = scan.keyword(
            begin, {QStringLiteral("WHERE"), QStringLiteral("FROM"), QStringLiteral("RETURNING")});
        for (const QString &assignment : scan.items(begin, end)) {
            // Split at the first "=", so "qty = :qty" pairs qty with :qty; an assignment without
            // "=" adds nothing.
            const qsizetype eq = assignment.indexOf(QLatin1Char('='));
            if (eq > 0)
                pair(out, *table, assignment.left(eq).trimmed(), assignment.mid(eq + 1).trimmed());
        }
    }
    return out;
}

void check(const QString &sql, const QVariantMap &params)
{
    // The values written into a column first, with messages that name it.
    for (const auto &[param, column] : writtenColumns(sql)) {
        // A parameter the map lacks comes back as an invalid QVariant, which refusal() lets
        // through.
        const QString message = refusal(*column, params.value(param));
        if (!message.isEmpty())
            throw DbError(message);
    }
    // Then every parameter, also those no column check saw, such as values in a WHERE clause.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (hasNul(it.value()))
            throw DbError(QStringLiteral("输入的文字中含有不能保存的空字符（NUL），请删除它后再试。"));
        if (isBadNumber(it.value()))
            throw DbError(QStringLiteral("有一个数值不是有效的数字（无穷大或非数），没有保存。"));
    }
}

} // namespace ValueCheck
