#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One row of a sheet: its number as the spreadsheet program shows it (from 1) and its cells.
// A cell is a QString, a double, a QDate or QDateTime (a cell formatted as a date), or null
// when empty.
struct SheetRow
{
    int number = 0;
    QVariantList cells;
};

struct Sheet
{
    QList<SheetRow> rows; // rows without any value are left out
    QString error;        // for the user; empty when the sheet was read
};

// The rows of a sheet one at a time, as an import takes them: a workbook being read, or a
// sheet in memory. Rows without a value are left out. Until keepColumns() a row's cells are
// its columns from A on; after it, only the columns kept.
class SheetRows
{
public:
    virtual ~SheetRows() = default;

    // The next row, or false at the end of the sheet or when it cannot be read further
    // (error() then says why).
    virtual bool next(SheetRow *row) = 0;
    // From the next row on, a row's cells are these columns of the sheet (from 0), in this
    // order; a row holding a value in none of them is left out.
    virtual void keepColumns(const QList<int> &columns) = 0;
    // Why the rows stopped short, for the user; empty when they did not.
    virtual QString error() const = 0;
    // Whether the rows stopped short because the reading was cancelled.
    virtual bool cancelled() const { return false; }
    // How far the reading is: done of total, in a unit of the source's own.
    virtual qint64 done() const = 0;
    virtual qint64 total() const = 0;
};

// A sheet already in memory, handed out as rows.
class SheetInMemory : public SheetRows
{
public:
    explicit SheetInMemory(const Sheet &sheet) : m_sheet(sheet) {}

    bool next(SheetRow *row) override
    {
        while (m_next < m_sheet.rows.size()) {
            const SheetRow &from = m_sheet.rows.at(m_next++);
            if (!m_kept) {
                *row = from;
                return true;
            }
            SheetRow kept{from.number, QVariantList(m_columns.size())};
            bool any = false;
            for (int i = 0; i < m_columns.size(); ++i) {
                const int c = m_columns.at(i);
                if (c >= 0 && c < from.cells.size() && !from.cells.at(c).isNull()) {
                    kept.cells[i] = from.cells.at(c);
                    any = true;
                }
            }
            if (any) {
                *row = kept;
                return true;
            }
        }
        return false;
    }
    void keepColumns(const QList<int> &columns) override
    {
        m_columns = columns;
        m_kept = true;
    }
    QString error() const override { return m_sheet.error; }
    qint64 done() const override { return m_next; }
    qint64 total() const override { return m_sheet.rows.size(); }

private:
    const Sheet &m_sheet;
    QList<int> m_columns;
    bool m_kept = false;
    qsizetype m_next = 0;
};
