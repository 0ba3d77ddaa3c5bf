#include "import/workbookreader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <memory>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

QString unreadable()
{
    return str("无法读取这个文件：它不是 Excel 工作簿（.xlsx 或 .xls），或已损坏。请在 Excel 中打开并另存为 "
               ".xlsx 后再导入。");
}

// No sheet of a material list comes near this; a larger part is a damaged or hostile file.
constexpr zip_uint64_t kLargestPart = 512u * 1024u * 1024u;

// ---- .xlsx -------------------------------------------------------------------------------

struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};

class Package
{
public:
    explicit Package(const QString &path)
    {
        int error = 0;
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    }
    bool isOpen() const { return m_zip != nullptr; }
    bool has(const QString &name) const
    {
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    // The part's bytes; false when it is missing or cannot be read.
    bool read(const QString &name, QByteArray *bytes) const
    {
        const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kLargestPart)
            return false;
        zip_file_t *file = zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
        if (!file)
            return false;
        bytes->resize(qsizetype(st.size));
        const zip_int64_t got = st.size ? zip_fread(file, bytes->data(), st.size) : 0;
        zip_fclose(file);
        return got == zip_int64_t(st.size);
    }

private:
    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

// A part's relationships: id → (type, target resolved to a part name).
struct Relationship
{
    QString type;
    QString target;
};

QHash<QString, Relationship> relationships(const Package &package, const QString &relsName,
                                           const QString &baseFolder)
{
    QHash<QString, Relationship> found;
    QByteArray bytes;
    if (!package.read(relsName, &bytes))
        return found;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            const QString target = a.value(QLatin1String("Target")).toString();
            const QString part = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseFolder + target;
            found.insert(a.value(QLatin1String("Id")).toString(),
                         {a.value(QLatin1String("Type")).toString(), QDir::cleanPath(part)});
        }
    }
    return found;
}

QString partOfType(const QHash<QString, Relationship> &rels, const char *typeEnd, const char *fallback)
{
    for (const Relationship &r : rels)
        if (r.type.endsWith(QLatin1String(typeEnd)))
            return r.target;
    return QLatin1String(fallback);
}

// The text of a string item (<si> or <is>): its <t> elements, plain or in rich runs; the
// phonetic runs (<rPh>) that East Asian Excel adds are no part of the value.
QString stringItem(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray &bytes)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << stringItem(xml);
    }
    return strings;
}

// Whether a number format shows a date or a time: Excel stores both as day numbers.
bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (id < 164)
        return false;
    // Quoted text, [colour] and [$currency] parts, escaped and spacing characters are no
    // date tokens.
    QString bare;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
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
    QHash<int, QString> codes;
    QList<bool> styles;
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                styles << isDateFormat(id, codes.value(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return styles;
}

// The column of a cell reference such as "AB12", from 0; -1 when it has none.
int columnOf(QStringView reference)
{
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

QVariant excelDate(double serial, bool base1904)
{
    // Day 0 is 1899-12-30 for every date after Excel's phantom 29 February 1900.
    const QDateTime base(base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0));
    const qint64 days = qint64(std::floor(serial));
    const qint64 ms = qint64(std::llround((serial - double(days)) * 86400000.0));
    const QDateTime at = base.addDays(days).addMSecs(ms);
    if (!at.isValid())
        return serial;
    return at.time() == QTime(0, 0) ? QVariant(at.date()) : QVariant(at);
}

Sheet readXlsx(const QString &path)
{
    Sheet sheet;
    Package package(path);
    if (!package.isOpen()) {
        sheet.error = unreadable();
        return sheet;
    }
    const QHash<QString, Relationship> rels =
        relationships(package, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"));

    // The first sheet in the workbook's order, which need not be sheet1.xml.
    QByteArray bytes;
    if (!package.read(QStringLiteral("xl/workbook.xml"), &bytes)) {
        sheet.error = unreadable();
        return sheet;
    }
    QString sheetPart;
    bool base1904 = false;
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                base1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet") && sheetPart.isEmpty()) {
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                        sheetPart = rels.value(a.value().toString()).target;
            }
        }
    }
    if (sheetPart.isEmpty() || !package.has(sheetPart))
        sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

    QStringList strings;
    if (package.read(partOfType(rels, "/sharedStrings", "xl/sharedStrings.xml"), &bytes))
        strings = sharedStrings(bytes);
    QList<bool> dates;
    if (package.read(partOfType(rels, "/styles", "xl/styles.xml"), &bytes))
        dates = dateStyles(bytes);

    if (!package.read(sheetPart, &bytes)) {
        sheet.error = unreadable();
        return sheet;
    }
    QXmlStreamReader xml(bytes);
    SheetRow row;
    int lastRow = 0;
    int lastColumn = -1;
    auto finishRow = [&] {
        bool any = false;
        for (const QVariant &v : row.cells)
            any = any || !v.isNull();
        if (any)
            sheet.rows << row;
        row = {};
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            finishRow();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            row.number = r > 0 ? r : lastRow + 1;
            lastRow = row.number;
            lastColumn = -1;
        } else if (xml.name() == QLatin1String("c")) {
            const auto a = xml.attributes();
            int column = columnOf(a.value(QLatin1String("r")));
            if (column < 0)
                column = lastColumn + 1;
            lastColumn = column;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString raw;
            QVariant value;
            bool inlineText = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v")) {
                        raw = xml.readElementText();
                    } else if (xml.name() == QLatin1String("is")) {
                        value = stringItem(xml);
                        inlineText = true;
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            if (inlineText) {
                // already the text
            } else if (raw.isEmpty()) {
                value = QVariant();
            } else if (type == QLatin1String("s")) {
                const int index = raw.toInt();
                value = index >= 0 && index < strings.size() ? strings.at(index) : QString();
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                value = raw;
            } else if (type == QLatin1String("b")) {
                value = raw == QLatin1String("1") ? str("TRUE") : str("FALSE");
            } else {
                bool ok = false;
                const double number = raw.toDouble(&ok);
                if (!ok)
                    value = raw;
                else if (style >= 0 && style < dates.size() && dates.at(style))
                    value = excelDate(number, base1904);
                else
                    value = number;
            }
            if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
                value = QVariant();
            if (column >= row.cells.size())
                row.cells.resize(column + 1);
            row.cells[column] = value;
        }
    }
    if (xml.hasError()) {
        sheet.rows.clear();
        sheet.error = unreadable();
    }
    return sheet;
}

// ---- .xls --------------------------------------------------------------------------------

Sheet readXls(const QString &path)
{
    Sheet sheet;
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        sheet.error = unreadable();
        return sheet;
    }
    const std::unique_ptr<const void, int (*)(const void *)> closer(handle, freexl_close);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        sheet.error = str("这个工作簿有密码保护，无法读取。请在 Excel 中取消密码后再导入。");
        return sheet;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        sheet.error = unreadable();
        return sheet;
    }
    for (unsigned int r = 0; r < rows; ++r) {
        SheetRow row;
        row.number = int(r) + 1;
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                sheet.rows.clear();
                sheet.error = unreadable();
                return sheet;
            }
            QVariant value;
            switch (cell.type) {
            case FREEXL_CELL_INT:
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
            if (!value.isNull()) {
                row.cells.resize(c + 1);
                row.cells[c] = value;
                any = true;
            }
        }
        if (any)
            sheet.rows << row;
    }
    return sheet;
}

} // namespace

Sheet WorkbookReader::firstSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Sheet sheet;
        sheet.error = str("无法打开文件：%1").arg(file.errorString());
        return sheet;
    }
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("PK\x03\x04"))
        return readXlsx(path);
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return readXls(path);
    Sheet sheet;
    sheet.error = unreadable();
    return sheet;
}
