/*
 * Turns record values into typed spreadsheet cells and streams them into an .xlsx workbook through
 * libxlsxwriter. It also reserves a fresh export file name and deletes old exports. sheetCellFor
 * picks each value's cell kind; strings go through typedText, which tries typedNumber, then
 * typedDate, and falls back to textCell. writeGridWorkbook pulls rows from the ExportSource and
 * writes each cell by kind with shared date and time formats. It tracks a display width per column
 * and applies the widths after the last row. A cancelled or failed export removes the partly
 * written file.
 */
#include "export/gridworkbook.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Excel keeps 15 significant digits of a number.
constexpr int kExcelDigits = 15;
// Excel's General format shows at most 11 digits before it turns to scientific notation, so a
// longer digit string is a code, not an amount.
constexpr int kMaxIntegerDigits = 11;
// Longest text a cell takes, counted in QChar (UTF-16) units; textCell cuts longer text to it.
constexpr qsizetype kExcelMaxText = 32767;

bool isDigit(QChar ch)
{
    // Only ASCII digits count, because the digits are copied byte for byte into a buffer that
    // std::from_chars parses, and from_chars reads no other script's digits.
    return ch >= u'0' && ch <= u'9';
}

// Trims only U+0020, so " 12 " becomes a number while "\t12" or a full-width blank around digits
// leaves the text as it is.
QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.sliced(b, e - b);
}

// Copies the sign, digits and point into an ASCII buffer without the thousands commas, checking
// the shape on the way, then parses the buffer with from_chars; any rejected shape returns nullopt
// and the value stays text.
std::optional<double> typedNumber(QStringView s)
{
    // 64 bytes hold the longest accepted form: a sign, 11 integer digits, a point and 40 fraction
    // digits make 53 characters.
    char buf[64];
    int n = 0;
    qsizetype i = 0;
    // A '+' is accepted but not copied, because from_chars rejects a leading plus.
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        if (s[i] == u'-')
            buf[n++] = '-';
        ++i;
    }
    const int digitsStart = n;
    const qsizetype intStart = i;
    int intDigits = 0;
    // run counts the digits since the last comma; grouped turns true at the first comma.
    int run = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (isDigit(ch)) {
            if (++intDigits > kMaxIntegerDigits)
                return std::nullopt;
            ++run;
            buf[n++] = char(ch.unicode());
        } else if (ch == u',') {
            // The first group may have 1 to 3 digits and every later group exactly 3: "1,234"
            // passes, "12345,678" fails on the first comma (run 5), "1,23,456" on the second (run
            // 2), and ",5" because run is 0.
            if (run == 0 || (grouped ? run != 3 : run > 3))
                return std::nullopt;
            grouped = true;
            run = 0;
        } else {
            break;
        }
    }
    // The last group must also have 3 digits, so "1,23" stays text; "1,234.5" passes because the
    // loop stops at the point.
    if (grouped && run != 3)
        return std::nullopt;
    // "0.5" passes with a single integer digit, while "0123" and "0,123" stay text; intStart lies
    // after any sign, so "-0123" stays text too.
    if (intDigits > 1 && s[intStart] == u'0')
        return std::nullopt;
    int fracDigits = 0;
    int fracZeros = 0;
    if (i < s.size() && s[i] == u'.') {
        buf[n++] = '.';
        for (++i; i < s.size() && isDigit(s[i]); ++i) {
            // More than 40 fraction digits are refused, which keeps the buffer within its 64
            // bytes.
            if (++fracDigits > 40)
                return std::nullopt;
            // fracZeros counts the zeros at the end of the fraction and drops back to 0 at every
            // other digit.
            fracZeros = s[i] == u'0' ? fracZeros + 1 : 0;
            buf[n++] = char(s[i].unicode());
        }
        // "5." stays text; ".5" passes with no integer digits.
        if (fracDigits == 0)
            return std::nullopt;
    }
    // Anything left over, such as an exponent, a percent sign, a letter or an inner blank, keeps
    // the text, as does a lone sign.
    if (i != s.size() || intDigits + fracDigits == 0)
        return std::nullopt;

    // Significant digits are all digits minus the leading zeros before the first nonzero digit
    // (across the point) minus the trailing fraction zeros: "0.00123400" has 9 digits, 3 leading
    // and 2 trailing zeros, so 4.
    int leadingZeros = 0;
    for (int k = digitsStart; k < n && (buf[k] == '0' || buf[k] == '.'); ++k)
        leadingZeros += buf[k] == '0';
    if (intDigits + fracDigits - leadingZeros - fracZeros > kExcelDigits)
        return std::nullopt;

    double value = 0;
    if (std::from_chars(buf, buf + n, value).ec != std::errc())
        return std::nullopt;
    // Turns -0.0 into 0.0, so "-0" stores as a plain 0.
    return value == 0 ? 0.0 : value;
}

// Reads 1 to maxDigits digits at i; -1 when there are none.
int readNumber(QStringView s, qsizetype &i, int minDigits, int maxDigits)
{
    int value = 0;
    int digits = 0;
    // Stops after maxDigits, so a year reads exactly four digits; i still moves past digits that
    // fall short of minDigits.
    while (i < s.size() && digits < maxDigits && isDigit(s[i])) {
        value = value * 10 + (s[i].unicode() - u'0');
        ++digits;
        ++i;
    }
    return digits >= minDigits ? value : -1;
}

std::optional<SheetCell> typedDate(QStringView s)
{
    // 8 characters fit the shortest form "yyyy-m-d" and 19 the longest, "yyyy-mm-dd hh:mm:ss".
    if (s.size() < 8 || s.size() > 19 || !isDigit(s[0]))
        return std::nullopt;
    qsizetype i = 0;
    const int year = readNumber(s, i, 4, 4);
    if (year < 0 || i >= s.size() || (s[i] != u'-' && s[i] != u'/'))
        return std::nullopt;
    // The month must be followed by the same separator, so "2024-01/05" stays text.
    const QChar sep = s[i++];
    const int month = readNumber(s, i, 1, 2);
    if (month < 0 || i >= s.size() || s[i++] != sep)
        return std::nullopt;
    const int day = readNumber(s, i, 1, 2);
    // QDate checks the day against the month, leap years included, so a 29 February in a common
    // year stays text; a missing day (-1) also makes the date invalid.
    const QDate date(year, month, day);
    if (day < 0 || !date.isValid() || year < 1900)
        return std::nullopt;
    SheetCell cell;
    if (i == s.size()) {
        cell.kind = SheetCell::Kind::Date;
        cell.date = date;
        return cell;
    }
    // Exactly one blank may separate the date from the time.
    if (s[i++] != u' ')
        return std::nullopt;
    // The hour takes one or two digits and the minutes exactly two: "9:05" passes, "9:5" stays
    // text.
    const int hour = readNumber(s, i, 1, 2);
    if (hour < 0 || i >= s.size() || s[i++] != u':')
        return std::nullopt;
    const int minute = readNumber(s, i, 2, 2);
    int second = 0;
    // Seconds are optional and stay 0 when absent.
    if (minute >= 0 && i < s.size() && s[i] == u':') {
        ++i;
        second = readNumber(s, i, 2, 2);
    }
    // QTime rejects an hour of 24 or a minute of 60, so such text stays text.
    const QTime time(hour, minute, second);
    if (minute < 0 || second < 0 || i != s.size() || !time.isValid())
        return std::nullopt;
    cell.kind = SheetCell::Kind::DateTime;
    cell.date = date;
    cell.time = time;
    return cell;
}

SheetCell textCell(QString text)
{
    SheetCell cell;
    // An empty string gives a Blank cell.
    if (text.isEmpty())
        return cell;
    if (text.size() > kExcelMaxText) {
        qsizetype cut = kExcelMaxText;
        // When the cut would split a surrogate pair, one more unit goes, so no half character is
        // written.
        if (text[cut - 1].isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    cell.kind = SheetCell::Kind::Text;
    cell.text = std::move(text);
    return cell;
}

SheetCell typedText(const QString &text)
{
    // Detection works on the trimmed view, but a text result keeps the original string with its
    // blanks; a string of only blanks stays text.
    const QStringView trimmed = trimBlanks(text);
    if (trimmed.isEmpty())
        return textCell(text);
    if (const auto number = typedNumber(trimmed)) {
        SheetCell cell;
        cell.kind = SheetCell::Kind::Number;
        cell.number = *number;
        return cell;
    }
    if (const auto date = typedDate(trimmed))
        return *date;
    return textCell(text);
}

SheetCell numberCell(double value)
{
    // NaN and the infinities cannot be stored as numbers, so their QString form is written as
    // text.
    if (!std::isfinite(value))
        return textCell(QString::number(value));
    SheetCell cell;
    cell.kind = SheetCell::Kind::Number;
    cell.number = value == 0 ? 0.0 : value;
    return cell;
}

SheetCell integerCell(qint64 value, const QVariant &original)
{
    // The largest 15-digit magnitude; beyond it a double cannot hold every digit Excel keeps, so
    // 1234567890123456 becomes the original value's text.
    constexpr qint64 kExact = 999'999'999'999'999;
    if (value > kExact || value < -kExact)
        return textCell(original.toString());
    return numberCell(double(value));
}

SheetCell dateTimeCell(const QDate &date, const QTime &time)
{
    // An invalid date gives an empty cell.
    if (!date.isValid())
        return {};
    if (date.year() < 1900) // before Excel's calendar
        return textCell(time.isValid() && time != QTime(0, 0)
                            ? date.toString(Qt::ISODate) + u' ' + time.toString(Qt::ISODate)
                            : date.toString(Qt::ISODate));
    SheetCell cell;
    const bool midnight = !time.isValid() || time == QTime(0, 0);
    cell.kind = midnight ? SheetCell::Kind::Date : SheetCell::Kind::DateTime;
    cell.date = date;
    if (!midnight)
        cell.time = time;
    return cell;
}

// Column width in Excel's character units: wide (CJK, full-width) characters take two.
int displayWidth(QStringView text)
{
    int width = 0;
    for (QChar ch : text)
        width += ch.unicode() >= 0x2E80 && !ch.isLowSurrogate() ? 2 : 1;
    return width;
}

QString fileSafe(const QString &title)
{
    // Drops control characters, blanks and the characters reserved in Windows file names, then
    // strips leading dots and keeps 60 characters: "a/b: c" becomes "abc".
    QString name;
    for (QChar ch : title) {
        if (ch.unicode() < 0x20 || ch == u' ' || QStringView(u"\\/:*?\"<>|").contains(ch))
            continue;
        name += ch;
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.left(60);
}

QString xlsxError(lxw_error error)
{
    // Only the two file errors get their own messages; every other code uses the library's text.
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法写入文件。");
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("无法建立临时文件。");
    default:
        return QString::fromUtf8(lxw_strerror(error));
    }
}

} // namespace

SheetCell sheetCellFor(const QVariant &value)
{
    // A null value of any type gives an empty cell.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return textCell(value.toBool() ? QStringLiteral("是") : QStringLiteral("否"));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::LongLong:
        // Every signed integer type goes through qint64 and the 15-digit check in integerCell.
        return integerCell(value.toLongLong(), value);
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 v = value.toULongLong();
        // An unsigned value above the qint64 range keeps its full digits as text.
        return v > quint64(std::numeric_limits<qint64>::max()) ? textCell(value.toString())
                                                               : integerCell(qint64(v), value);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return numberCell(value.toDouble());
    case QMetaType::QDate:
        return dateTimeCell(value.toDate(), QTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dateTimeCell(dt.date(), dt.time());
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        if (!time.isValid())
            return {};
        SheetCell cell;
        cell.kind = SheetCell::Kind::Time;
        cell.time = time;
        return cell;
    }
    case QMetaType::QString:
        return typedText(value.toString());
    case QMetaType::QByteArray: // pictures and other binary data have no cell form
        return {};
    default:
        // Any other type that converts to a string is typed like text; the rest give an empty
        // cell.
        return value.canConvert<QString>() ? typedText(value.toString()) : SheetCell{};
    }
}

QString sheetColumnTitle(const QString &title)
{
    QString result = title;
    result.remove(u' ');
    return result;
}

GridWorkbookResult writeGridWorkbook(const ExportSource &source, const QString &title, const QString &path,
                                     const std::function<bool(qint64 rows)> &progress, qint64 progressEvery)
{
    GridWorkbookResult result;
    // QFile::encodeName gives the local 8-bit form of the path that the library opens.
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Rows go straight to disk, so a long list needs little memory and little time.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook) {
        // Removes the file at path so a workbook that could not start leaves nothing behind.
        QFile::remove(path);
        result.error = QStringLiteral("无法建立工作簿。");
        return result;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    // The three number formats are made once and shared by every cell of their kind.
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *dateTimeFormat = workbook_add_format(workbook);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format *timeFormat = workbook_add_format(workbook);
    format_set_num_format(timeFormat, "hh:mm:ss");

    // titleText stays alive to the end because properties.title points into it and cell C1 is
    // written from it.
    const QByteArray titleText = title.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char *>(titleText.constData());
    workbook_set_properties(workbook, &properties);

    lxw_error error = LXW_NO_ERROR;
    // Row 0, column 2 is C1; an empty title leaves it blank and error unchanged.
    if (!title.isEmpty())
        error = worksheet_write_string(sheet, 0, 2, titleText.constData(), nullptr);

    const QList<ExportColumn> columns = source.columns();
    // Columns past the library's column limit are dropped.
    const int columnCount = int(std::min<qsizetype>(columns.size(), LXW_COL_MAX));
    QList<int> widths(columnCount, 0);
    bool cancelled = false;
    // row is the zero-based sheet row of the next record; row 1 holds the headings, so records
    // start at row 2.
    lxw_row_t row = 2;

    // The UTF-8 copy lives until the write call returns.
    auto writeText = [sheet](lxw_row_t r, lxw_col_t col, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        return worksheet_write_string(sheet, r, col, utf8.constData(), nullptr);
    };

    if (error == LXW_NO_ERROR) {
        source.forEachRow([&](const QVariantList &values) {
            // The error code marks the failure for the close path; result.error keeps this message
            // because the code after close fills only an empty one.
            if (row >= LXW_ROW_MAX) {
                result.error = QStringLiteral("行数超出了Excel工作表的上限。");
                error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
                return false;
            }
            // Headings are written with the first record, and their widths seed the column widths.
            if (row == 2) {
                for (int c = 0; c < columnCount && error == LXW_NO_ERROR; ++c) {
                    const QString heading = sheetColumnTitle(columns[c].title);
                    widths[c] = displayWidth(heading);
                    if (!heading.isEmpty())
                        error = writeText(1, lxw_col_t(c), heading);
                }
            }
            // A short row leaves its last cells empty; values beyond the column count are ignored.
            const int count = int(std::min<qsizetype>(columnCount, values.size()));
            for (int c = 0; c < count && error == LXW_NO_ERROR; ++c) {
                const SheetCell cell = sheetCellFor(values[c]);
                const auto col = lxw_col_t(c);
                int width = 0;
                switch (cell.kind) {
                case SheetCell::Kind::Blank:
                    break;
                case SheetCell::Kind::Text:
                    // Twice the length bounds displayWidth from above, so the full count is
                    // skipped when the text cannot widen the column.
                    if (cell.text.size() * 2 > widths[c])
                        width = displayWidth(cell.text);
                    error = writeText(row, col, cell.text);
                    break;
                case SheetCell::Kind::Number:
                    // Once a column is 12 wide, a number cannot widen it, so formatting is
                    // skipped; 1234.5 formats as "1234.5" and gives 6.
                    if (widths[c] < kMaxIntegerDigits + 1) {
                        char digits[32];
                        const auto end = std::to_chars(digits, digits + sizeof digits, cell.number).ptr;
                        width = std::min(int(end - digits), kMaxIntegerDigits + 1);
                    }
                    error = worksheet_write_number(sheet, row, col, cell.number, nullptr);
                    break;
                case SheetCell::Kind::Date:
                case SheetCell::Kind::DateTime: {
                    const QDate &d = cell.date;
                    const bool dateOnly = cell.kind == SheetCell::Kind::Date;
                    const QTime t = dateOnly ? QTime(0, 0) : cell.time;
                    lxw_datetime dt{d.year(), d.month(),  d.day(),
                                    t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                    // 10 and 19 are the lengths of the date and date-time formats.
                    width = dateOnly ? 10 : 19;
                    error = worksheet_write_datetime(sheet, row, col, &dt,
                                                     dateOnly ? dateFormat : dateTimeFormat);
                    break;
                }
                case SheetCell::Kind::Time:
                    width = 8;
                    // A time is stored as a fraction of a day: 12:00 gives 43200000 / 86400000 =
                    // 0.5.
                    error = worksheet_write_number(sheet, row, col,
                                                   cell.time.msecsSinceStartOfDay() / 86400000.0, timeFormat);
                    break;
                }
                widths[c] = std::max(widths[c], width);
            }
            // Any write error ends forEachRow with this row uncounted.
            if (error != LXW_NO_ERROR)
                return false;
            ++row;
            const qint64 written = row - 2;
            // With the default progressEvery of 2000, progress is called at 2000, 4000 and so on;
            // a false return cancels.
            if (progress && progressEvery > 0 && written % progressEvery == 0 && !progress(written)) {
                cancelled = true;
                return false;
            }
            return true;
        });
    }
    // Counts only completed records, also after a cancel or failure.
    result.rows = row - 2;

    // Wide enough that dates do not turn into "####", never wider than a screen's share.
    for (int c = 0; c < columnCount && result.rows > 0; ++c) {
        // Adds two characters of margin and caps the width at 60.
        const double width = std::min(widths[c] + 2.0, 60.0);
        if (width > LXW_DEF_COL_WIDTH)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }

    // The workbook is always closed, which also frees it; an earlier error wins over one from
    // closing.
    const lxw_error closeError = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closeError;
    if (cancelled || error != LXW_NO_ERROR) {
        // The partly written file is removed; a cancel sets no error text.
        QFile::remove(path);
        result.status =
            cancelled ? GridWorkbookResult::Status::Cancelled : GridWorkbookResult::Status::Failed;
        if (!cancelled && result.error.isEmpty())
            result.error = xlsxError(error);
        return result;
    }
    result.status = GridWorkbookResult::Status::Written;
    return result;
}

QString reserveExportFile(const QString &folder, const QString &title, const QDateTime &now)
{
    const QDir dir(folder);
    // Creates the folder and its parents when missing.
    if (!dir.mkpath(QStringLiteral(".")))
        return {};
    QString base = fileSafe(title);
    if (base.isEmpty())
        base = QStringLiteral("导出");
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Tries base_stamp.xlsx, then base_stamp_2.xlsx up to _999; NewOnly makes an existing name
    // fail instead of being overwritten.
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            base + u'_' + stamp + (n > 1 ? u'_' + QString::number(n) : QString()) + QStringLiteral(".xlsx");
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        // An open that failed on a name that does not exist is no clash, so no later name is
        // tried.
        if (!file.exists())
            return {};
    }
    return {};
}

int removeOldExports(const QString &folder, const QDateTime &before)
{
    int removed = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.xlsx")}, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files)
        if (file.lastModified() < before && QFile::remove(file.absoluteFilePath()))
            ++removed;
    return removed;
}
