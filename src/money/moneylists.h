#pragma once

#include "db/rowset.h"
#include "list/listquery.h"
#include "list/listtotals.h"

#include <QDate>
#include <QList>
#include <QStringList>

class Database;

// The money lists and summaries, one family: receipts, posted expenses, the orders with what
// they received, the daily summary and the daily handlers. Each member is data: its query with
// the date range and up to two boxes, its order, key, print format, report dataset and export
// title. The windows add only their columns.
class MoneyLists
{
public:
    enum class Member
    {
        Receipts,           // 实收一览表
        Expenses,           // 支出一览表
        PerformanceDetail,  // 业绩明细表
        PerformanceSummary, // 业绩汇总表
        Handlers,           // 收支经手人一览表
    };

    struct Definition
    {
        Member member;
        QString formName;
        QString caption;
        ListQuery query;
        bool keyRepeats = false;
        QString printCaption;  // the print button, with its "&" key
        QString storedFormat;  // the stored format it prints through
        QString reportDataset; // the name the format reads the list by
        QString exportTitle;
        // The table the list edits in place (its rows are table rows); empty: read-only.
        QString editTable;
    };

    static const QList<Member> &members();
    static Definition definition(Member member);

    explicit MoneyLists(Database &db) : m_db(db) {}

    // The box-2 drop-down of the expense list: the items bought from a supplier.
    QStringList expenseItems(const QString &supplier);
    // The listed rows in their order, as a stored format prints them.
    RowSet rows(const ListStatement &listed);

    // A day (or month) of a chart; the sums are the list kit's (list/listtotals.h).
    using Point = ListTotals::PeriodTotal;
    using Grouping = ListTotals::Grouping;
    // The sum of `amountColumn` of the listed rows per day or month, in the database.
    QList<Point> totalsPerPeriod(const ListStatement &listed, const QString &dayColumn, const QString &amountColumn,
                                 Grouping grouping);
    static Grouping groupingFor(const QDate &from, const QDate &to) { return ListTotals::groupingFor(from, to); }

    // A day of the summary, in cents: what the summary list shows for it.
    struct SummaryDay
    {
        QDate day;
        qint64 sales = 0;
        qint64 received = 0;
        qint64 receivable = 0;
        qint64 payable = 0;
        qint64 paid = 0;
        qint64 profit = 0;
    };
    // The summary's days of the listed statement, oldest first (a chart reads left to right).
    QList<SummaryDay> summaryDays(const ListStatement &listed);
    // The same as a statement, to be run where the caller likes (a background reader), and
    // the days of its rows.
    static ListStatement summaryDaysStatement(const ListStatement &listed);
    static QList<SummaryDay> summaryDays(const RowSet &rows);

private:
    Database &m_db;
};
