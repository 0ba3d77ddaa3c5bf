/*
 * Reads the first sheet of an .xlsx or .xls workbook one row at a time. The file's first bytes
 * decide the format: a zip package goes to XlsxFormat, which streams the sheet's XML, and a
 * compound file goes to XlsFormat, which hands it to FreeXL only after xlsRefusal has checked the
 * workbook's own record claims. WorkbookReader owns the chosen Format, passes keepColumns() on to
 * it, and copies its error when next() fails. Formats poll the stillWanted callback every so many
 * tokens, strings or rows and set cancelled when it returns false. open() must succeed before
 * next() yields rows, and WorkbookLimits bounds rows, columns, cell length and string memory
 * throughout.
 */
#include "import/workbookreader.h"

#include "import/compoundfile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>

#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <cstring>

namespace {

// Every literal in this file is UTF-8, so user messages are built through this.
QString str(const char *text)
{
    return QString::fromUtf8(text);
}

// The message for any file that is no workbook of either kind, or whose structure cannot be read.
QString unreadable()
{
    return str("无法读取这个文件：它不是 Excel 工作簿（.xlsx 或 .xls），或已损坏。请在 Excel 中打开并另存为 "
               ".xlsx 后再导入。");
}

// The column's name as the spreadsheet program shows it: A, B, ..., Z, AA, ...
QString columnName(int column)
{
    // Bijective base 26, working from the last letter: column 27 gives c = 28, (28-1)%26 = 1
    // prepends 'B', then c = 1 prepends 'A', so "AB"; column 25 gives "Z".
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// `row` is the row number shown to the user (from 1), `column` counts from 0 and is shown as
// letters.
QString cellTooLong(int row, int column, qsizetype chars)
{
    return str("第 %1 行 %2 列的内容超过 %3 个字（Excel "
               "一个单元格最多能放的字数），这个文件可能已损坏，无法导入。")
        .arg(row)
        .arg(columnName(column))
        .arg(chars);
}

// Used by XlsxFormat once more than `rows` rows that hold a value have been read.
QString tooManyRows(int rows)
{
    return str("工作表超过 %1 行（Excel 一张工作表最多的行数），这个文件可能已损坏，无法导入。").arg(rows);
}

// ---- .xlsx -------------------------------------------------------------------------------

// The parts read whole (relationships, the workbook, the styles) are small in any real workbook.
constexpr zip_uint64_t kLargestSmallPart = 16u * 1024u * 1024u;
// No cell of a real workbook, escaped, nor any tag comes near this without a '<' in it; a
// longer run is a damaged or hostile file, and stopping it bounds what the XML reader
// gathers for one token.
constexpr qint64 kLongestRun = 1024 * 1024;
// A sheet nests its elements seven deep (worksheet, sheetData, row, c, is, r, t).
constexpr int kDeepest = 32;
// Each shared string costs this much besides its characters (string and list bookkeeping).
constexpr qint64 kStringOverhead = 64;

// zip_discard closes the archive without writing anything back, which suits a package opened
// read-only.
struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};

// A part of the package read as it is parsed, never whole. Refuses a run of more than
// kLongestRun bytes without a '<'.
class ZipPart : public QIODevice
{
public:
    // Opened Unbuffered so that every read by the XML reader reaches readData at once, keeping the
    // run check and consumed() in step with what has been parsed.
    ZipPart(zip_file_t *file, quint64 size) : m_file(file), m_size(size) { open(ReadOnly | Unbuffered); }
    ~ZipPart() override { zip_fclose(m_file); }
    // The part's uncompressed size from the zip directory; XlsxFormat uses it as the progress
    // total.
    qint64 size() const override { return qint64(m_size); }
    bool tooLong() const { return m_tooLong; }
    qint64 consumed() const { return m_consumed; }

protected:
    // m_run carries over between calls and is reset after each '<'. If one chunk ends 700 KB past
    // its last '<' and the next holds 400 KB with none, the run reaches 1.1 MB and the read fails.
    // After a failure every later call returns -1 as well, so the parse cannot resume.
    qint64 readData(char *data, qint64 max) override
    {
        if (m_tooLong || m_failed)
            return -1;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(max));
        if (got < 0) {
            m_failed = true;
            return -1;
        }
        const char *p = data;
        const char *end = data + got;
        while (p < end) {
            // memchr finds the next '<'; the bytes before it, or the rest of the chunk when there
            // is none, are added to the current run.
            const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
            m_run += (lt ? lt : end) - p;
            if (m_run > kLongestRun) {
                m_tooLong = true;
                return -1;
            }
            if (!lt)
                break;
            m_run = 0;
            p = lt + 1;
        }
        // Only bytes that were handed on count toward progress; a rejected chunk is not added.
        m_consumed += got;
        return got;
    }
    // The device is read-only, so any write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    quint64 m_size;
    qint64 m_run = 0;
    qint64 m_consumed = 0;
    bool m_tooLong = false;
    bool m_failed = false;
};

// QXmlStreamReader that refuses nesting deeper than a workbook's, which would otherwise cost
// memory for every level, and reads texts up to a length.
class Xml
{
public:
    // Parses a part already read whole.
    explicit Xml(const QByteArray &bytes) : m_reader(bytes) {}
    // Parses a part as it is read from the device.
    explicit Xml(QIODevice *device) : m_reader(device) {}

    // The next token; false at the end of the document or on an error.
    bool next()
    {
        if (m_reader.atEnd())
            return false;
        // Depth rises on each start and falls on each end, so after a start it equals the number
        // of open elements; the 33rd level raises an error, which makes this and every later
        // next() return false.
        const QXmlStreamReader::TokenType t = m_reader.readNext();
        if (t == QXmlStreamReader::StartElement && ++m_depth > kDeepest)
            m_reader.raiseError(QStringLiteral("nested too deep"));
        else if (t == QXmlStreamReader::EndElement)
            --m_depth;
        return !m_reader.hasError();
    }
    bool isStart(const char *name) const
    {
        return m_reader.isStartElement() && m_reader.name() == QLatin1String(name);
    }
    bool isEnd(const char *name) const
    {
        return m_reader.isEndElement() && m_reader.name() == QLatin1String(name);
    }
    // After the start of an element: its end has been read.
    bool closed(int depth) const { return m_reader.isEndElement() && m_depth < depth; }
    int depth() const { return m_depth; }

    // After the start of an element: reads to its end.
    void skip()
    {
        // Records the depth just after the element's start and reads until that element's own end
        // or an error.
        const int depth = m_depth;
        while (next() && !closed(depth)) {
        }
    }
    // After the start of an element: its text, read to its end; past `cap` characters the
    // rest is left out and tooLong set.
    QString text(qsizetype cap, bool *tooLong)
    {
        // Text of nested elements is gathered too. The cap is checked per piece: a piece that
        // would pass it is dropped whole and tooLong set.
        QString text;
        const int depth = m_depth;
        while (next() && !closed(depth))
            if (m_reader.isCharacters())
                append(&text, m_reader.text(), cap, tooLong);
        return text;
    }
    // After the start of a string item (<si> or <is>): its <t> elements, plain or in rich
    // runs; the phonetic runs (<rPh>) that East Asian Excel adds are no part of the value.
    QString stringItem(qsizetype cap, bool *tooLong)
    {
        // The cap applies to the item's whole text, since each <t>'s text is appended under the
        // same cap.
        QString text;
        const int depth = m_depth;
        while (next() && !closed(depth)) {
            if (isStart("rPh"))
                skip();
            else if (isStart("t"))
                append(&text, this->text(cap, tooLong), cap, tooLong);
        }
        return text;
    }

    QXmlStreamReader &reader() { return m_reader; }

private:
    // Adds the piece only when the total stays within cap; otherwise leaves the text as it is and
    // flags it.
    static void append(QString *text, QStringView piece, qsizetype cap, bool *tooLong)
    {
        if (text->size() + piece.size() > cap)
            *tooLong = true;
        else
            text->append(piece);
    }

    QXmlStreamReader m_reader;
    int m_depth = 0;
};

// A read-only zip archive whose part names are looked up without regard to letter case.
class Package
{
public:
    explicit Package(const QString &path)
    {
        int error = 0;
        // A failed open leaves m_zip null, which isOpen() reports; QFile::encodeName gives the
        // path in the form the file system takes.
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    }
    bool isOpen() const { return m_zip != nullptr; }
    bool has(const QString &name) const { return locate(name) >= 0; }
    // A small part's bytes; false when it is missing, too big or cannot be read.
    bool read(const QString &name, QByteArray *bytes) const
    {
        quint64 size = 0;
        zip_file_t *file = openPart(name, &size);
        if (!file)
            return false;
        // The size comes from the zip directory and is checked before the buffer is allocated, so
        // a part claiming a huge size costs nothing. A part of size 0 reads nothing and succeeds;
        // otherwise exactly `size` bytes must arrive.
        bool ok = size <= kLargestSmallPart;
        if (ok) {
            bytes->resize(qsizetype(size));
            ok = (size ? zip_fread(file, bytes->data(), size) : 0) == zip_int64_t(size);
        }
        zip_fclose(file);
        return ok;
    }
    // A part to be read as it is parsed; null when it is missing or cannot be read.
    std::unique_ptr<ZipPart> stream(const QString &name) const
    {
        // The ZipPart takes ownership of the opened file and closes it when destroyed.
        quint64 size = 0;
        zip_file_t *file = openPart(name, &size);
        return file ? std::make_unique<ZipPart>(file, size) : nullptr;
    }

private:
    zip_int64_t locate(const QString &name) const
    {
        // ZIP_FL_NOCASE makes the lookup ignore letter case; a negative index means no such part.
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    }
    zip_file_t *openPart(const QString &name, quint64 *size) const
    {
        const zip_int64_t index = locate(name);
        if (index < 0)
            return nullptr;
        zip_stat_t st;
        zip_stat_init(&st);
        // A part whose size the directory does not give is treated as missing, since both callers
        // need the size.
        if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return nullptr;
        *size = st.size;
        return zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
    }

    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

// A part's relationships: id → (type, target resolved to a part name).
struct Relationship
{
    QString type;
    QString target;
};

// A missing or unreadable relationships part yields an empty hash; an XML error just ends the loop
// with what was found so far.
QHash<QString, Relationship> relationships(const Package &package, const QString &relsName,
                                           const QString &baseFolder)
{
    QHash<QString, Relationship> found;
    QByteArray bytes;
    if (!package.read(relsName, &bytes))
        return found;
    Xml xml(bytes);
    while (xml.next()) {
        if (xml.isStart("Relationship")) {
            const auto a = xml.reader().attributes();
            const QString target = a.value(QLatin1String("Target")).toString();
            // A Target beginning with '/' is rooted at the package; any other is relative to
            // baseFolder. With base "xl/", "worksheets/sheet2.xml" becomes
            // "xl/worksheets/sheet2.xml", and cleanPath folds a "../" in the target.
            const QString part = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseFolder + target;
            found.insert(a.value(QLatin1String("Id")).toString(),
                         {a.value(QLatin1String("Type")).toString(), QDir::cleanPath(part)});
        }
    }
    return found;
}

// Returns the target of the first relationship whose type ends with typeEnd, in hash order, so
// when several match any one of them may come back; `fallback` when none matches.
QString partOfType(const QHash<QString, Relationship> &rels, const char *typeEnd, const char *fallback)
{
    for (const Relationship &r : rels)
        if (r.type.endsWith(QLatin1String(typeEnd)))
            return r.target;
    return QLatin1String(fallback);
}

// Whether a number format shows a date or a time: Excel stores both as day numbers.
bool isDateFormat(int id, const QString &code)
{
    // Built-in format ids in these ranges show dates or times; any other id below 164 is built in
    // and shows no date, while 164 and above are the workbook's own codes.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (id < 164)
        return false;
    // Quoted text, [colour] and [$currency] parts, escaped and spacing characters are no
    // date tokens.
    QString bare;
    // Example: `0.00" days"` leaves "0.00", no date; `yyyy-mm-dd` leaves a 'y', a date. 'm' and
    // 's' are not counted, so a code such as `mm:ss`, or `[h]:mm` whose bracketed part is skipped,
    // counts as no date.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The character after a backslash, underscore or asterisk is skipped along with it.
            ++i;
        } else {
            bare += c.toLower();
        }
    }
    return bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d')) ||
           bare.contains(QLatin1Char('h'));
}

// For each cell style (the s attribute of a cell), whether it shows a date.
QList<bool> dateStyles(const QByteArray &bytes)
{
    // numFmt elements come before cellXfs in the styles part, so each custom code is known when
    // its xf is reached. Only xf elements inside cellXfs are counted, and a cell's s attribute is
    // an index into exactly that list; an id with no code found looks up an empty string.
    QHash<int, QString> codes;
    QList<bool> styles;
    Xml xml(bytes);
    bool inCellXfs = false;
    while (xml.next()) {
        const auto a = xml.reader().attributes();
        if (xml.isStart("numFmt"))
            codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                         a.value(QLatin1String("formatCode")).toString());
        else if (xml.isStart("cellXfs"))
            inCellXfs = true;
        else if (xml.isEnd("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && xml.isStart("xf")) {
            const int id = a.value(QLatin1String("numFmtId")).toInt();
            styles << isDateFormat(id, codes.value(id));
        }
    }
    return styles;
}

// The column of a cell reference such as "AB12", from 0; -1 when it has none.
int columnOf(QStringView reference)
{
    // Letters are folded to upper case and reading stops at the first non-letter. "AB12" gives A =
    // 1, then 1×26 + 2 = 28, so column 27. More than three letters gives -1, as does a reference
    // with no letters such as "12".
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters ? column - 1 : -1;
}

// A serial of 45000.5 splits into 45000 days and 43200000 ms, noon, so a QDateTime; 45000 falls at
// midnight and gives a QDate. With the 1904 base, day 0 is 1 January 1904.
QVariant excelDate(double serial, bool base1904)
{
    // Day 0 is 1899-12-30 for every date after Excel's phantom 29 February 1900.
    const QDateTime base(base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0));
    const qint64 days = qint64(std::floor(serial));
    // The fraction is rounded to whole milliseconds; a fraction such as 0.9999999999 rounds to
    // 86400000, the next midnight, and so yields the next day's QDate.
    const qint64 ms = qint64(std::llround((serial - double(days)) * 86400000.0));
    const QDateTime at = base.addDays(days).addMSecs(ms);
    // A serial too far out for QDateTime is kept as the plain number.
    if (!at.isValid())
        return serial;
    return at.time() == QTime(0, 0) ? QVariant(at.date()) : QVariant(at);
}

// ---- .xls --------------------------------------------------------------------------------

QString xlsTooBig(qint64 bytes, qint64 limit)
{
    // The file's size is rounded up to whole MB, the limit rounded down.
    return str("这个 .xls 工作簿太大（%1 MB，最多 %2 MB），无法读取。请在 Excel 中另存为 .xlsx 后再导入。")
        .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(limit / (1024 * 1024));
}

// FreeXL sets aside memory for every sheet by the size its records claim, and for every
// shared string, before a single cell is asked for: the workbook's own records are read
// first and a claim past the limits refused.
QString xlsRefusal(const QString &path, const WorkbookLimits &limits)
{
    // The size is checked before anything in the file is parsed.
    const qint64 size = QFileInfo(path).size();
    if (size > limits.xlsBytes)
        return xlsTooBig(size, limits.xlsBytes);
    // Either stream name is accepted, Workbook being tried first.
    CompoundFile file(path);
    if (!file.open() ||
        !(file.openStream(QStringLiteral("Workbook")) || file.openStream(QStringLiteral("Book"))))
        return unreadable();
    quint64 at = 0;
    QByteArray data;
    // Reads one record at `at`: a 4-byte little-endian header of type and body length (at most
    // 65535), then the body into `data`, and moves `at` past it. False when the header or body is
    // not all in the stream, which ends whichever loop is reading.
    auto record = [&](quint16 *type) {
        char head[4];
        if (!file.read(at, head, 4))
            return false;
        *type = qFromLittleEndian<quint16>(head);
        data.resize(qFromLittleEndian<quint16>(head + 2));
        if (!data.isEmpty() && !file.read(at + 4, data.data(), data.size()))
            return false;
        at += 4 + quint64(data.size());
        return true;
    };
    auto u16 = [&](qsizetype offset) { return qFromLittleEndian<quint16>(data.constData() + offset); };
    auto u32 = [&](qsizetype offset) { return qFromLittleEndian<quint32>(data.constData() + offset); };

    constexpr quint16 kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kSst = 0x00FC, kDimensions = 0x0200;
    quint16 type = 0;
    // The stream must start with a BOF record whose first two bytes hold the version.
    if (!record(&type) || type != kBof || data.size() < 2)
        return unreadable();
    // From this version on, the DIMENSIONS record is laid out with wider fields at other offsets.
    const bool biff8 = u16(0) >= 0x0600;
    QList<quint32> sheets;
    // Reads the workbook's global records up to their EOF, or until a record cannot be read. A
    // BOUNDSHEET body starts with the stream offset of its sheet's BOF, and an SST body holds its
    // string count at byte 4, refused above limits.xlsStrings.
    while (record(&type) && type != kEof) {
        if (type == kBoundSheet && data.size() >= 4) {
            sheets << u32(0);
        } else if (type == kSst && data.size() >= 8 && u32(4) > limits.xlsStrings) {
            return str("这个 .xls 工作簿中的文字条目太多（%1 条，最多 %2 条），无法读取。请在 Excel 中另存为 "
                       ".xlsx 后再导入。")
                .arg(u32(4))
                .arg(limits.xlsStrings);
        }
    }
    // `cells` is summed over all sheets, so the limit holds for the workbook as a whole. An offset
    // that does not lead to a BOF is passed over.
    qint64 cells = 0;
    for (int i = 0; i < sheets.size(); ++i) {
        at = sheets.at(i);
        if (!record(&type) || type != kBof)
            continue;
        // Scans the sheet's records only up to its first DIMENSIONS; an EOF or a further BOF ends
        // the sheet without one.
        while (record(&type) && type != kEof && type != kBof) {
            if (type != kDimensions)
                continue;
            // A DIMENSIONS record too short for its version's fields is refused instead of being
            // read past its body.
            if (data.size() < (biff8 ? 12 : 8))
                return unreadable();
            const qint64 rows = biff8 ? u32(4) : u16(2);
            const qint64 columns = biff8 ? u16(10) : u16(6);
            // Example: 1,000,000 rows × 256 columns adds 256,000,000 to the total.
            cells += rows * columns;
            if (cells > limits.xlsCells)
                return str("这个 .xls 工作簿的第 %1 张工作表范围太大（%2 行 × %3 "
                           "列），无法读取。请删去远处多余的单元格，"
                           "或在 Excel 中另存为 .xlsx 后再导入。")
                    .arg(i + 1)
                    .arg(rows)
                    .arg(columns);
            break;
        }
    }
    // An empty string means the workbook may be handed to FreeXL.
    return {};
}

} // namespace

// What the reader does for one kind of workbook.
class WorkbookReader::Format
{
public:
    // Holds references to the reader's limits and callback, so the WorkbookReader must outlive its
    // Format, and a callback set after open() still reaches it.
    Format(const WorkbookLimits &limits, const std::function<bool()> &stillWanted)
        : m_limits(limits), m_stillWanted(stillWanted)
    {
    }
    virtual ~Format() = default;
    virtual bool open() = 0;
    virtual bool next(SheetRow *row) = 0;
    virtual qint64 done() const = 0;
    virtual qint64 total() const = 0;

    // m_positions maps a sheet column to its place in the kept list, sized to the largest column +
    // 1; negative columns get no entry and a column listed twice maps to its last place. An empty
    // list leaves m_positions empty, so no column is read and every later row is left out.
    void keepColumns(const QList<int> &columns)
    {
        m_kept = true;
        m_keep = columns;
        int last = -1;
        for (const int c : columns)
            last = qMax(last, c);
        m_positions.fill(-1, last + 1);
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i) >= 0)
                m_positions[columns.at(i)] = i;
    }

    QString error;
    bool cancelled = false;

protected:
    // Where a column's value goes in the row: its place among the kept columns, or the column
    // itself before any are chosen; -1 for a column not read.
    int positionOf(int column) const
    {
        // Before keepColumns(), columns at or past limits.columns are not read.
        if (!m_kept)
            return column < m_limits.columns ? column : -1;
        return column < m_positions.size() ? m_positions.at(column) : -1;
    }
    // With kept columns every row starts as one null per kept column, so places line up; otherwise
    // the list grows as values are placed.
    QVariantList emptyCells() const { return m_kept ? QVariantList(m_keep.size()) : QVariantList(); }
    // Grows the list with nulls as needed: a row whose only value is in column C ends as [null,
    // null, value].
    static void place(QVariantList *cells, int position, const QVariant &value)
    {
        if (position >= cells->size())
            cells->resize(position + 1);
        (*cells)[position] = value;
    }
    // Once the callback has said no, cancelled stays set; with no callback the reading is never
    // cancelled.
    bool stillWanted()
    {
        if (m_stillWanted && !m_stillWanted())
            cancelled = true;
        return !cancelled;
    }

    const WorkbookLimits &m_limits;
    const std::function<bool()> &m_stillWanted;
    bool m_kept = false;
    QList<int> m_keep;

private:
    QList<int> m_positions;
};

namespace {

class XlsxFormat : public WorkbookReader::Format
{
public:
    // The package is opened here, but open() reports whether that worked.
    XlsxFormat(const QString &path, const WorkbookLimits &limits, const std::function<bool()> &stillWanted)
        : Format(limits, stillWanted), m_package(path)
    {
    }

    // The shared strings are read whole before the sheet is streamed, because the sheet's cells
    // refer to them by index; styles and the date base are needed for its numbers as well.
    bool open() override
    {
        if (!m_package.isOpen())
            return fail(unreadable());
        const QHash<QString, Relationship> rels =
            relationships(m_package, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"));

        // The first sheet in the workbook's order, which need not be sheet1.xml.
        QByteArray bytes;
        if (!m_package.read(QStringLiteral("xl/workbook.xml"), &bytes))
            return fail(unreadable());
        QString sheetPart;
        {
            Xml xml(bytes);
            while (xml.next()) {
                if (xml.isStart("workbookPr")) {
                    const QStringView v = xml.reader().attributes().value(QLatin1String("date1904"));
                    // The date1904 flag selects the 1904 day numbering for every date in the
                    // workbook.
                    m_base1904 = v == QLatin1String("1") || v == QLatin1String("true");
                } else if (xml.isStart("sheet") && sheetPart.isEmpty()) {
                    // Only the first <sheet> is used, and only its namespaced id attribute (r:id),
                    // which names a relationship; an attribute plainly called id without a
                    // namespace is ignored.
                    for (const QXmlStreamAttribute &a : xml.reader().attributes())
                        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                            sheetPart = rels.value(a.value().toString()).target;
                }
            }
            if (xml.reader().hasError())
                return fail(unreadable());
        }
        // Falls back to the usual part name when the relationship is missing or names a part the
        // package does not have.
        if (sheetPart.isEmpty() || !m_package.has(sheetPart))
            sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

        // readSharedStrings has set the error, or cancelled, when it returns false.
        if (!readSharedStrings(partOfType(rels, "/sharedStrings", "xl/sharedStrings.xml")))
            return false;
        // The styles part is optional; without it m_dates stays empty and no number becomes a
        // date.
        if (m_package.read(partOfType(rels, "/styles", "xl/styles.xml"), &bytes))
            m_dates = dateStyles(bytes);

        m_sheet = m_package.stream(sheetPart);
        if (!m_sheet)
            return fail(unreadable());
        m_xml = std::make_unique<Xml>(m_sheet.get());
        return true;
    }

    // Rows are found by their start and end tags; cells outside a row are ignored. A row's number
    // is its r attribute, or one past the last when r is missing or not positive.
    bool next(SheetRow *out) override
    {
        while (m_xml->next()) {
            // Checking every 65536 tokens keeps the callback cheap; a cancel returns false with no
            // error, and WorkbookReader reports it through cancelled().
            if (++m_tokens % 65536 == 0 && !stillWanted())
                return false;
            if (m_xml->isStart("row")) {
                const int r = m_xml->reader().attributes().value(QLatin1String("r")).toInt();
                m_row = SheetRow{r > 0 ? r : m_lastRow + 1, emptyCells()};
                m_lastRow = m_row.number;
                m_lastColumn = -1;
                m_inRow = true;
                m_any = false;
            } else if (m_inRow && m_xml->isStart("c")) {
                if (!cell())
                    return false;
            } else if (m_inRow && m_xml->isEnd("row")) {
                m_inRow = false;
                // A row with no value is skipped and does not count toward limits.rows.
                if (!m_any)
                    continue;
                if (++m_rows > m_limits.rows)
                    return fail(tooManyRows(m_limits.rows));
                *out = std::move(m_row);
                return true;
            }
        }
        // Without an XML error the document simply ended, which is the end of the sheet; tooLong()
        // tells a rejected run from other damage.
        if (m_xml->reader().hasError())
            return fail(m_sheet->tooLong() ? longRun() : unreadable());
        return false;
    }

    // Progress is counted in uncompressed bytes of the sheet part.
    qint64 done() const override { return m_sheet ? m_sheet->consumed() : 0; }
    qint64 total() const override { return m_sheet ? m_sheet->size() : 0; }

private:
    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
    static QString longRun()
    {
        return str("工作簿中有一处内容过长（超过 1 MB），它不是正常的 Excel 工作簿，或已损坏，无法导入。");
    }

    // A workbook without a shared-strings part is fine: no cell can then refer to one. Strings are
    // kept in the order of their <si>, which is the index cells use.
    bool readSharedStrings(const QString &part)
    {
        const std::unique_ptr<ZipPart> device = m_package.stream(part);
        if (!device)
            return true;
        Xml xml(device.get());
        qint64 cost = 0;
        while (xml.next()) {
            if (!xml.isStart("si"))
                continue;
            bool tooLong = false;
            const QString text = xml.stringItem(m_limits.cellChars, &tooLong);
            if (tooLong)
                return fail(str("工作簿中有一段文字超过 %1 个字（Excel "
                                "一个单元格最多能放的字数），这个文件可能已损坏，无法导入。")
                                .arg(m_limits.cellChars));
            // The estimate counts two bytes per UTF-16 character plus bookkeeping: 1,000,000
            // strings of 10 characters cost 1,000,000 × (20 + 64) = 84,000,000 bytes.
            cost += 2 * text.size() + kStringOverhead;
            if (cost > m_limits.sharedStringBytes)
                return fail(str("工作簿中的文字太多（超过 %1 "
                                "MB），无法导入。请把要导入的物料复制到一个新的工作簿，保存后再导入。")
                                .arg(m_limits.sharedStringBytes / (1024 * 1024)));
            m_strings << text;
            // The callback is asked once every 4096 strings.
            if (m_strings.size() % 4096 == 0 && !stillWanted())
                return false;
        }
        if (xml.reader().hasError())
            return fail(device->tooLong() ? longRun() : unreadable());
        return true;
    }

    // After the start of a <c>: reads the cell into the row, unless its column is not read.
    bool cell()
    {
        const auto a = m_xml->reader().attributes();
        // A cell without a usable r follows the previous cell in the row; m_lastColumn is reset to
        // -1 at each row start, so the first such cell is column A.
        int column = columnOf(a.value(QLatin1String("r")));
        if (column < 0)
            column = m_lastColumn + 1;
        m_lastColumn = column;
        const int position = positionOf(column);
        // A cell in a column not read is skipped without being parsed.
        if (position < 0) {
            m_xml->skip();
            return true;
        }
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString raw;
        QVariant value;
        bool inlineText = false;
        bool tooLong = false;
        const int depth = m_xml->depth();
        // Reads the cell's children to its end: <v> gives the raw value, <is> an inline string,
        // and any other child, such as a formula, is skipped.
        while (m_xml->next() && !m_xml->closed(depth)) {
            if (m_xml->isStart("v")) {
                raw = m_xml->text(m_limits.cellChars, &tooLong);
            } else if (m_xml->isStart("is")) {
                value = m_xml->stringItem(m_limits.cellChars, &tooLong);
                inlineText = true;
            } else if (m_xml->reader().isStartElement()) {
                m_xml->skip();
            }
        }
        if (tooLong)
            return fail(cellTooLong(m_row.number, column, m_limits.cellChars));
        // Values are chosen by the t attribute: s indexes the shared strings, str and e are kept
        // as text, b becomes TRUE or FALSE, and anything else is taken as a number, which becomes
        // a date when its style shows one.
        if (inlineText) {
            // already the text
        } else if (raw.isEmpty()) {
            value = QVariant();
        } else if (type == QLatin1String("s")) {
            const int index = raw.toInt();
            // A shared-string index out of range gives an empty string, which becomes null below.
            value = index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString();
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            value = raw;
        } else if (type == QLatin1String("b")) {
            value = raw == QLatin1String("1") ? str("TRUE") : str("FALSE");
        } else {
            bool ok = false;
            const double number = raw.toDouble(&ok);
            if (!ok)
                value = raw;
            else if (style >= 0 && style < m_dates.size() && m_dates.at(style))
                value = excelDate(number, m_base1904);
            else
                value = number;
        }
        // An empty string counts as no value, so a row of blank texts is left out.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            value = QVariant();
        if (!value.isNull()) {
            place(&m_row.cells, position, value);
            m_any = true;
        }
        return true;
    }

    Package m_package;
    QStringList m_strings;
    QList<bool> m_dates;
    bool m_base1904 = false;
    std::unique_ptr<ZipPart> m_sheet;
    std::unique_ptr<Xml> m_xml;
    SheetRow m_row;
    bool m_inRow = false;
    bool m_any = false;
    int m_lastRow = 0;
    int m_lastColumn = -1;
    int m_rows = 0;
    qint64 m_tokens = 0;
};

class XlsFormat : public WorkbookReader::Format
{
public:
    XlsFormat(const QString &path, const WorkbookLimits &limits, const std::function<bool()> &stillWanted)
        : Format(limits, stillWanted), m_path(path)
    {
    }
    ~XlsFormat() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    // xlsRefusal runs first, so FreeXL is opened only on a workbook whose claimed sizes are within
    // the limits.
    bool open() override
    {
        error = xlsRefusal(m_path, m_limits);
        if (!error.isEmpty())
            return false;
        if (freexl_open(QFile::encodeName(m_path).constData(), &m_handle) != FREEXL_OK)
            return fail(unreadable());
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
            info == FREEXL_BIFF_OBFUSCATED)
            return fail(str("这个工作簿有密码保护，无法读取。请在 Excel 中取消密码后再导入。"));
        // Sheet 0 is selected and its dimensions give the rows and columns walked by next().
        if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &m_rowCount, &m_columnCount) != FREEXL_OK)
            return fail(unreadable());
        return true;
    }

    // Walks every row from 0 to the sheet's row count, asking FreeXL for each cell. With kept
    // columns it visits them in their listed order, placing each at its index; otherwise it visits
    // every column, dropping those positionOf rejects. Columns past the sheet's width are passed
    // over.
    bool next(SheetRow *out) override
    {
        while (m_next < m_rowCount) {
            const unsigned int r = m_next++;
            // The callback is asked once every 1024 rows.
            if (r % 1024 == 0 && !stillWanted())
                return false;
            SheetRow row{int(r) + 1, emptyCells()};
            bool any = false;
            const int count = m_kept ? int(m_keep.size()) : int(m_columnCount);
            for (int i = 0; i < count; ++i) {
                const int column = m_kept ? m_keep.at(i) : i;
                const int position = m_kept ? i : positionOf(column);
                if (position < 0 || column < 0 || column >= m_columnCount)
                    continue;
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(m_handle, r, (unsigned short)column, &cell) != FREEXL_OK)
                    return fail(unreadable());
                QVariant value;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    // Whole numbers become doubles, as every number from the .xlsx reader is.
                    value = double(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    value = cell.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value && *cell.value.text_value)
                        value = QString::fromUtf8(cell.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    // Dates and date-times are parsed from FreeXL's text; a time of day stays
                    // text.
                    value = QDate::fromString(QString::fromUtf8(cell.value.text_value), Qt::ISODate);
                    break;
                case FREEXL_CELL_DATETIME:
                    value = QDateTime::fromString(QString::fromUtf8(cell.value.text_value),
                                                  str("yyyy-MM-dd HH:mm:ss"));
                    break;
                case FREEXL_CELL_TIME:
                    value = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
                // Text past limits.cellChars fails the read, as in the .xlsx reader.
                if (value.typeId() == QMetaType::QString && value.toString().size() > m_limits.cellChars)
                    return fail(cellTooLong(row.number, column, m_limits.cellChars));
                if (!value.isNull()) {
                    place(&row.cells, position, value);
                    any = true;
                }
            }
            if (any) {
                *out = std::move(row);
                return true;
            }
        }
        return false;
    }

    // Progress is counted in rows of the sheet.
    qint64 done() const override { return m_next; }
    qint64 total() const override { return m_rowCount; }

private:
    bool fail(const QString &message)
    {
        error = message;
        return false;
    }

    QString m_path;
    // Set by freexl_open and closed by the destructor.
    const void *m_handle = nullptr;
    unsigned int m_rowCount = 0;
    unsigned short m_columnCount = 0;
    unsigned int m_next = 0;
};

} // namespace

WorkbookReader::WorkbookReader(const QString &path, const WorkbookLimits &limits)
    : m_path(path), m_limits(limits)
{
}

WorkbookReader::~WorkbookReader() = default;

// Formats hold a reference to m_stillWanted, so a callback set after open() is seen by them as
// well.
void WorkbookReader::setStillWanted(const std::function<bool()> &stillWanted)
{
    m_stillWanted = stillWanted;
}

// Any earlier Format is dropped, so columns kept before a new open() no longer apply. A zip header
// selects the .xlsx reader and the compound-file signature the .xls reader; any other start is
// unreadable.
bool WorkbookReader::open()
{
    m_format.reset();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = str("无法打开文件：%1").arg(file.errorString());
        return false;
    }
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("PK\x03\x04"))
        m_format = std::make_unique<XlsxFormat>(m_path, m_limits, m_stillWanted);
    else if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        m_format = std::make_unique<XlsFormat>(m_path, m_limits, m_stillWanted);
    if (!m_format) {
        m_error = unreadable();
        return false;
    }
    if (m_format->open())
        return true;
    m_error = m_format->error;
    return false;
}

// Once an error has been recorded or the reading cancelled, no further row is read. At the end of
// the sheet or on a cancel the copied error is empty.
bool WorkbookReader::next(SheetRow *row)
{
    if (!m_format || !m_error.isEmpty() || m_format->cancelled)
        return false;
    if (m_format->next(row))
        return true;
    m_error = m_format->error;
    return false;
}

// Before open() there is no Format, and the columns are not remembered.
void WorkbookReader::keepColumns(const QList<int> &columns)
{
    if (m_format)
        m_format->keepColumns(columns);
}

QString WorkbookReader::error() const
{
    return m_error;
}

qint64 WorkbookReader::done() const
{
    return m_format ? m_format->done() : 0;
}

qint64 WorkbookReader::total() const
{
    return m_format ? m_format->total() : 0;
}

bool WorkbookReader::cancelled() const
{
    return m_format && m_format->cancelled;
}

// Reads every row into memory with no callback, so it is never cancelled; on an error the rows
// read so far are dropped and only the error is returned.
Sheet WorkbookReader::firstSheet(const QString &path, const WorkbookLimits &limits)
{
    Sheet sheet;
    WorkbookReader reader(path, limits);
    if (!reader.open()) {
        sheet.error = reader.error();
        return sheet;
    }
    SheetRow row;
    while (reader.next(&row))
        sheet.rows << row;
    if (!reader.error().isEmpty()) {
        sheet.rows.clear();
        sheet.error = reader.error();
    }
    return sheet;
}
