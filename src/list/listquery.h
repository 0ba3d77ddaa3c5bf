#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class Database;
class Dialect;

// "%text%": what a search box matches by substring. The text goes in as typed (a user's own
// "%" or "_" still act as wildcards, as they always did).
QString likePattern(const QString &text);

// One filter of a list: which columns it narrows and how, and the control that holds its
// value. Values are looked up in the values map by `name` (a date range by `name` and
// `toName`). A filter whose value is empty narrows nothing.
struct ListFilter
{
    enum class Kind
    {
        Smart,     // one text over several columns, any of them containing it
        DateRange, // a date column between two days, both included; only when both are dates
        Equals,    // a column equal to the value
        Contains,  // a column containing the value
        Check,     // a fixed condition, applied while the box is ticked
        Choice,    // one of several conditions, by the option chosen (the first at first)
        Like,      // a column matching the text as a pattern: the whole value unless "%" or "_" is typed
    };

    Kind kind = Kind::Contains;
    QString name;        // the value's key; the control's object name
    QStringList columns; // the columns it narrows (one, but for Smart)
    QStringList textColumns; // Smart: those of `columns` that hold dates or numbers, matched as text
    QString condition;   // Check: the condition it adds (program text, no typed value)
    QString label;       // the control's label, with its "&" key
    QString toName;      // DateRange: the second box
    QString toLabel;
    // Contains/Equals/Like: the drop-down offers the values already stored in this column of the
    // list's table.
    bool pastValues = false;
    // The column of the list's table whose stored values the drop-down offers, where it is not
    // the filtered one (which may be an expression).
    QString pastValuesColumn;
    // Contains/Equals/Like: a drop-down whose values the window gives (setPastValues is not needed).
    bool dropDown = false;
    // Choice: the options, each a caption and the condition it adds (empty: none).
    QList<QPair<QString, QString>> choices;
    // Where the control sits in a filter panel: how many label-and-box cells it takes, whether
    // it starts a new row, and a note shown after it.
    int span = 1;
    bool newRow = false;
    QString note;
    // The control's tool tip: how the box matches, where that is not obvious.
    QString hint;
    // DateRange: the select narrows its own rows by the range, where it names it, before it
    // groups them (see ListQuery::select); nothing is added after the select.
    bool inside = false;

    static ListFilter smart(const QString &name, const QString &label, const QStringList &columns);
    static ListFilter dateRange(const QString &fromName, const QString &fromLabel, const QString &toName,
                                const QString &toLabel, const QString &column);
    static ListFilter contains(const QString &name, const QString &label, const QString &column,
                               bool pastValues = false);
    static ListFilter equals(const QString &name, const QString &label, const QString &column,
                             bool pastValues = false);
    static ListFilter like(const QString &name, const QString &label, const QString &column,
                           bool pastValues = false);
    static ListFilter check(const QString &name, const QString &label, const QString &condition);
    static ListFilter choice(const QString &name, const QString &label, const QList<QPair<QString, QString>> &choices);
};

// A statement ready to run: the SELECT without ORDER BY, its parameters, its order and the
// result column unique per row.
struct ListStatement
{
    QString select;
    QVariantMap params;
    QString orderBy;
    QString key;

    // Counts the rows of the statement (same parameters).
    QString countSql() const;
};

// A list as data: the rows it starts from, the filters that narrow them, the order and the
// key. `select` has no WHERE of its own; conditions that always hold go in `where`.
//
// A list that groups rows (a summary per day) narrows them before it groups, inside its select,
// where two kinds of marks are replaced when the statement is made:
// - "{day:expr}": the calendar day of a date-time expression on the engine (Dialect::dayOf);
// - "{name:column}", `name` a DateRange filter marked `inside`: the column within the range,
//   with both bounds bound as values, or "1 = 1" while the range is not given.
struct ListQuery
{
    QString select;     // "SELECT * FROM shd"
    QString where;      // fixed condition, or empty
    QVariantMap params; // parameters of `select` and `where`
    QList<ListFilter> filters;
    QString orderBy;
    QString key;
    // A grouped list: the rows are groups of these expressions, formed after the filters have
    // narrowed the rows (`select` then holds the group's columns and aggregates).
    QString groupBy;
    // The table the past values of the filters come from; a smart search over columns its
    // text index holds (see Schema::textIndexes) goes through that index.
    QString table;

    const ListFilter *filter(const QString &name) const;
    // The statement for the values typed (by filter name; a date range's bounds by its two
    // names), with every value bound, on the engine's dialect.
    ListStatement statement(const Dialect &dialect, const QVariantMap &values = {}) const;
    // The same, where a text index is used only when it narrows to at most `indexedRows` rows:
    // for a common text, reading in the list's order finds the first page sooner than fetching
    // and sorting every match.
    ListStatement statement(Database &db, const QVariantMap &values = {}, int indexedRows = 5000) const;

private:
    ListStatement build(const Dialect &dialect, const QVariantMap &values,
                        const std::function<bool(const QString &phrases)> &useIndex) const;
};
