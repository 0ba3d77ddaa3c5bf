#pragma once

#include "import/sheetrows.h"

#include <functional>
#include <memory>

// How much a workbook may ask of the reader before it is refused, with a message saying why,
// as too big for a list of materials or as damaged. Excel's own limits where it has them.
struct WorkbookLimits
{
    // The characters of one cell (Excel's limit).
    qsizetype cellChars = 32767;
    // The shared strings of an .xlsx, which are held in memory while its sheet is read: each
    // counted at two bytes a character and 64 bytes of bookkeeping.
    qint64 sharedStringBytes = qint64(128) * 1024 * 1024;
    // Rows of a sheet (Excel's limit).
    int rows = 1048576;
    // The columns a row is read with until the caller chooses its columns (Excel's limit).
    int columns = 16384;
    // An .xls is handed to FreeXL, which reads all of it into memory: the file's size, the
    // cells of its sheets (rows × columns of each, 16 bytes a cell whether used or not) and
    // the number of its shared strings.
    qint64 xlsBytes = qint64(64) * 1024 * 1024;
    qint64 xlsCells = qint64(4) * 1024 * 1024;
    qint64 xlsStrings = 1024 * 1024;
};

// Reads the first sheet of a workbook, row by row: .xlsx (Office Open XML, through libzip and
// QXmlStreamReader, the sheet streamed from the zip) or .xls (Excel 97–2003, through FreeXL,
// after the workbook's own records were checked against the limits). The kind is told by the
// file's first bytes, not its name, as users rename files.
//
// Memory: the shared strings within their limit, one row of the columns kept, and buffers of
// a fixed size; nothing grows with the number of rows. An .xls costs what FreeXL makes of it,
// within the .xls limits.
class WorkbookReader : public SheetRows
{
public:
    explicit WorkbookReader(const QString &path, const WorkbookLimits &limits = {});
    ~WorkbookReader() override;
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    // Asked now and then during the longer steps of open() and next(); false stops the
    // reading as if at its end, with cancelled() true.
    void setStillWanted(const std::function<bool()> &stillWanted);
    // Opens the workbook and gets its first sheet ready; false with error() when it is no
    // workbook, is damaged or goes past a limit.
    bool open();

    bool next(SheetRow *row) override;
    void keepColumns(const QList<int> &columns) override;
    QString error() const override;
    qint64 done() const override;
    qint64 total() const override;
    bool cancelled() const override;

    // The whole first sheet with every column: for small workbooks.
    static Sheet firstSheet(const QString &path, const WorkbookLimits &limits = {});

    class Format; // one per kind of workbook

private:
    QString m_path;
    WorkbookLimits m_limits;
    std::function<bool()> m_stillWanted;
    std::unique_ptr<Format> m_format;
    QString m_error;
};
