/*
 * Tests the path a materials workbook takes into the sp table. WorkbookReader reads the first
 * sheet of an .xlsx (shared or inline strings) or an .xls, either whole or row by row.
 * MaterialImportLayout finds the title row and turns each row into stored values or a refusal.
 * MaterialStore stores the rows that pass in steps and reports progress after them. Helpers build
 * .xlsx packages through libzip from parts generated as they are read, so hostile or huge
 * workbooks cost little to make. The import tests run once per engine with one material, OLD-1,
 * already stored, and the timing and memory tests run only when their environment variables are
 * set.
 */
#include "db/database.h"
#include "export/gridworkbook.h"
#include "import/workbookreader.h"
#include "materials/materialimportlayout.h"
#include "materials/materialimportsample.h"
#include "materials/materialstore.h"
#include "support/faultinjection.h"
#include "support/testdb.h"
#include "support/workbooks.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

using Workbooks::Form;

// Every literal here is UTF-8 source text; fromUtf8 keeps the Chinese titles and messages intact
// where a Latin-1 reading would not.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The three forms the reading and import tests repeat over, so a result must hold alike for shared
// strings, inline strings and .xls.
const Form kForms[] = {Form::SharedStrings, Form::InlineStrings, Form::Xls};

// ---- workbooks no spreadsheet program writes ------------------------------------------------

// A part of a package: head, then piece written `times` times, then tail. Generated as libzip
// asks for it, so a part of hundreds of megabytes costs no memory to write.
struct Part
{
    // Path of the part inside the package, as handed to zip_file_add.
    const char *name;
    QByteArray head;
    // Written `times` times between head and tail; with times 0 it adds nothing, so a Part of head
    // alone is a whole small part.
    QByteArray piece = {};
    qint64 times = 0;
    QByteArray tail = {};

    // Total bytes readPart gives and ZIP_SOURCE_STAT reports, e.g. head 10, piece 3 written 4
    // times and tail 5 give 27.
    qint64 size() const { return head.size() + piece.size() * times + tail.size(); }
};

// State libzip hands back to readPart for one source: which part, how far it has been read, and
// the error libzip may ask for; the source owns it and it is deleted on ZIP_SOURCE_FREE.
struct PartSource
{
    const Part *part;
    // Read position in the generated part, reset on each open so libzip may read the part again
    // from the start.
    qint64 at = 0;
    zip_error_t error;
};

// libzip source callback that serves a Part by position, never building its whole bytes, so a part
// of hundreds of megabytes costs only the buffer libzip passes.
zip_int64_t readPart(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *s = static_cast<PartSource *>(state);
    const Part &p = *s->part;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        char *out = static_cast<char *>(data);
        zip_int64_t written = 0;
        // One READ may span the end of head, several copies of piece and the start of tail; the
        // loop fills the buffer across them and stops short only at the part's end.
        while (written < zip_int64_t(length) && s->at < p.size()) {
            // Tail is the default: offset is the position past head and every piece, which stays
            // negative while the position is still inside head or the pieces.
            const QByteArray *from = &p.tail;
            qint64 offset = s->at - p.head.size() - p.piece.size() * p.times;
            // Inside head the offset is the position itself.
            if (s->at < p.head.size()) {
                from = &p.head;
                offset = s->at;
            } else if (offset < 0) {
                from = &p.piece;
                offset = (s->at - p.head.size()) % p.piece.size();
            }
            // Copies up to the end of the current segment or of the buffer, whichever comes first;
            // the loop then moves on to the next segment.
            const qint64 n = qMin<qint64>(from->size() - offset, zip_int64_t(length) - written);
            std::memcpy(out + written, from->constData() + offset, size_t(n));
            written += n;
            s->at += n;
        }
        return written;
    }
    // Only the uncompressed size is filled in and marked valid; everything else about the part is
    // left as zip_stat_init set it.
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(p.size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    // Copies the source's stored error out when libzip asks for it after a failed command.
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    // The last call libzip makes for this source: the state allocated in writePackage is released
    // here and nowhere else.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_CLOSE:
        return 0;
    // Names the commands this source answers; any other reaches default and fails with -1.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// An .xlsx of these parts besides the workbook itself.
bool writePackage(const QString &path, const QList<Part> &parts)
{
    // Every package gets this minimal workbook part naming one sheet, S; the tests give the sheet
    // and any shared strings as their own parts.
    static const Part workbook{
        "xl/workbook.xml",
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"};
    int error = 0;
    // ZIP_TRUNCATE replaces a file already at the path, so a test may write a package over an
    // earlier one.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    // The workbook part goes first, then the caller's parts in their order.
    QList<const Part *> all{&workbook};
    for (const Part &p : parts)
        all << &p;
    for (const Part *p : all) {
        // From here the state belongs to the source; readPart deletes it on ZIP_SOURCE_FREE.
        auto *state = new PartSource{p, 0, {}};
        zip_error_init(&state->error);
        zip_source_t *source = zip_source_function(zip, readPart, state);
        // ZIP_FL_OVERWRITE lets a later part of the same name replace an earlier one rather than
        // failing the add.
        const zip_int64_t index = source ? zip_file_add(zip, p->name, source, ZIP_FL_OVERWRITE) : -1;
        // On failure the source that was not added is freed and the archive discarded without
        // being written.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        // The fastest deflate level still shrinks the long repeats of piece while keeping large
        // packages quick to write.
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // libzip reads the sources only while zip_close writes the archive, so the Parts in `parts`
    // and the static workbook must live until this returns, which they do.
    return zip_close(zip) == 0;
}

// Opening of a worksheet part up to sheetData; kSheetTail closes it.
QByteArray sheetHead()
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
}
const QByteArray kSheetTail = "</sheetData></worksheet>";

// An inline-string cell, so a sheet needs no shared strings part; the text goes in unescaped, so
// it must hold no XML markup.
QByteArray textCell(const QByteArray &reference, const QByteArray &text)
{
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The sheet part of rows given as their inner XML, numbered from 1.
Part sheetOfRows(const QList<QByteArray> &rows)
{
    // Each row gets its r attribute from its place in the list, so the first given row is sheet
    // row 1.
    QByteArray xml = sheetHead();
    for (int i = 0; i < rows.size(); ++i)
        xml += "<row r=\"" + QByteArray::number(i + 1) + "\">" + rows.at(i) + "</row>";
    // Always the first sheet's part, the one the workbook part names.
    return {"xl/worksheets/sheet1.xml", xml + kSheetTail};
}

// The title row and rows of materials M-1 .. M-n with a name; `extra` adds cells to each.
Part materialSheet(int n, const std::function<QByteArray(int row)> &extra = {})
{
    // Row 1 holds the two titles; extra(1) lets a test add a title cell of its own.
    QByteArray xml = sheetHead() + "<row r=\"1\">" + textCell("A1", "物料编号/条码") +
                     textCell("B1", "名称") + (extra ? extra(1) : QByteArray()) + "</row>";
    // Rows 2 to n + 1 carry materials M-1 to M-n, so M-k sits on sheet row k + 1; e.g. n 3000
    // gives sheet rows 2 to 3001.
    for (int r = 2; r <= n + 1; ++r) {
        const QByteArray number = QByteArray::number(r);
        xml += "<row r=\"" + number + "\">" + textCell("A" + number, "M-" + QByteArray::number(r - 1)) +
               textCell("B" + number, "灯箱布") + (extra ? extra(r) : QByteArray()) + "</row>";
    }
    return {"xl/worksheets/sheet1.xml", xml + kSheetTail};
}

// Opening of the shared strings part; tests close it with </sst> as the part's tail.
QByteArray sharedStringsHead()
{
    return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
}

// ---- reading ------------------------------------------------------------------------------

TEST(WorkbookReaderTest, ReadsTheFirstSheetAlikeInEveryForm)
{
    QTemporaryDir dir;
    // Each pair is a sheet row number and its cells with the type each must read as: numbers as
    // double, dates as QDate, text as QString with its blanks kept, empty cells as null QVariant.
    // Row numbers keep the sheet's gaps, so row 9 follows row 7.
    const QList<QPair<int, QVariantList>> expected = {
        {1,
         {u("物料编号/条码"), u("名称"), u("单位"), u("进价"), u("售价"), u("拼音码"), u("盘点日期备注"),
          u("颜色")}},
        {2, {6901234567892.0, u("灯箱布"), u("平方米"), 8.5, 15.0, QVariant(), QDate(2026, 11, 30), u("白")}},
        {3, {u("LB-02"), u("铝板"), u("张"), u("45"), 70.0, u("LB")}},
        {4, {u("LB-02"), u("铝板二"), u("张"), 1.0, 2.0}},
        {5, {u("OLD-1"), u("旧料"), u("张"), 1.0, 2.0}},
        {6, {u("YK-3"), QVariant(), u("张"), 1.0, 2.0}},
        {7, {u("PVC-10"), u("PVC发泡板"), u("张"), u("abc"), 60.0}},
        // row 8 is empty and left out
        {9, {u(" ACR-1 "), u("亚克力板"), u("张"), u("1,234.5"), QVariant(), QVariant(), u("年底盘点")}},
    };
    // Each form must give the same rows, so the .xlsx and .xls readers agree cell by cell.
    for (const Form form : kForms) {
        SCOPED_TRACE(Workbooks::formName(form));
        const Sheet sheet = WorkbookReader::firstSheet(Workbooks::materials(form, dir.path()));
        ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
        ASSERT_EQ(sheet.rows.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(sheet.rows.at(i).number, expected.at(i).first);
            const QVariantList &cells = sheet.rows.at(i).cells;
            const QVariantList &want = expected.at(i).second;
            ASSERT_EQ(cells.size(), want.size()) << "row " << expected.at(i).first;
            for (int c = 0; c < want.size(); ++c) {
                // The type is compared before the value, so text read as a number, or a number
                // read as text, fails even where both would print alike, as with the text "45" on
                // row 3.
                EXPECT_EQ(cells.at(c).typeId(), want.at(c).typeId())
                    << "row " << expected.at(i).first << " col " << c;
                EXPECT_EQ(cells.at(c), want.at(c)) << "row " << expected.at(i).first << " col " << c;
            }
        }
    }
}

TEST(WorkbookReaderTest, RefusesWhatIsNoWorkbookWithAMessage)
{
    // The good .xlsx and .xls are read whole, so halves of each can be written as truncated files.
    QTemporaryDir dir;
    const QString xlsx = Workbooks::materials(Form::SharedStrings, dir.path());
    QFile whole(xlsx);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile xlsFile(Workbooks::materials(Form::Xls, dir.path()));
    ASSERT_TRUE(xlsFile.open(QIODevice::ReadOnly));
    const QByteArray xls = xlsFile.readAll();

    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"text.xlsx", "物料编号,名称\nA1,灯箱布\n"},
        {"empty.xlsx", {}},
        {"cut.xlsx", bytes.left(bytes.size() / 2)},
        {"cut.xls", xls.left(xls.size() / 2)},
        {"zip-without-workbook.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0')},
    };
    // Each content is written to a file of the case's name and must give an error message and no
    // rows at all.
    for (const auto &c : cases) {
        const QString path = dir.filePath(u(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        const Sheet sheet = WorkbookReader::firstSheet(path);
        EXPECT_FALSE(sheet.error.isEmpty()) << c.name;
        EXPECT_TRUE(sheet.rows.isEmpty()) << c.name;
    }
    // A path with no file behind it is refused the same way.
    EXPECT_FALSE(WorkbookReader::firstSheet(dir.filePath(u("missing.xlsx"))).error.isEmpty());
}

TEST(WorkbookReaderTest, KeepsOnlyTheColumnsAskedForHoweverFarRightACellIs)
{
    // Every row has a cell in column ZZZ (past Excel's last, XFD) and the title row one in XFD:
    // a row sized to its right-most cell would take 18,278 cells.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(u("far.xlsx"));
    // 3000 materials, each data row with a numeric cell in ZZZ and the title row with a text title
    // in XFD.
    ASSERT_TRUE(writePackage(xlsx, {materialSheet(3000, [](int r) {
                                 return r == 1 ? textCell("XFD1", "颜色")
                                               : "<c r=\"ZZZ" + QByteArray::number(r) + "\"><v>1</v></c>";
                             })}));
    const struct
    {
        QString path;
        int rows;
    } cases[] = {{xlsx, 3000}, {Workbooks::materials(Form::Xls, dir.path()), 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        WorkbookReader reader(c.path);
        ASSERT_TRUE(reader.open()) << reader.error().toStdString();
        SheetRow row;
        // The title row is read before any columns are chosen, so it comes with every cell and the
        // name sits at index 1.
        ASSERT_TRUE(reader.next(&row));
        EXPECT_EQ(row.cells.value(1), QVariant(u("名称")));
        // Taken in the order asked for; a column past the sheet's is empty.
        reader.keepColumns({1, 0, 300});
        int rows = 0;
        while (reader.next(&row)) {
            ++rows;
            // Every later row is cut to exactly the three columns asked for, whatever its
            // right-most cell.
            ASSERT_EQ(row.cells.size(), 3) << "row " << row.number;
            EXPECT_FALSE(row.cells.at(1).isNull()) << "row " << row.number;
            EXPECT_TRUE(row.cells.at(2).isNull());
        }
        EXPECT_TRUE(reader.error().isEmpty()) << reader.error().toStdString();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(reader.done(), reader.total());
    }
}

TEST(WorkbookReaderTest, RefusesHostileAndOversizedWorkbooksInWords)
{
    QTemporaryDir dir;
    // 40,000 characters, past the 32767 the messages name.
    const QByteArray longText(40000, 'x');
    const Part titles = sheetOfRows({textCell("A1", "物料编号/条码") + textCell("B1", "名称")});
    // Limits small enough to be crossed without huge files: 1 MB of shared strings and 5 rows.
    WorkbookLimits small;
    small.sharedStringBytes = 1024 * 1024;
    small.rows = 5;
    const QString xls = Workbooks::materials(Form::Xls, dir.path());
    // Standard limits but for the three .xls limits a case sets.
    auto xlsLimits = [](qint64 bytes, qint64 cells, qint64 strings) {
        WorkbookLimits l;
        l.xlsBytes = bytes;
        l.xlsCells = cells;
        l.xlsStrings = strings;
        return l;
    };
    const WorkbookLimits standard;
    // Each case is a workbook, the limits it is read under and a piece of the message it must
    // give. many-shared repeats one small string 20000 times, long-run is one 2 MB cell value of
    // blanks, deep nests 100000 elements in a cell, and rows has 11 rows against a limit of 5.
    const struct
    {
        const char *name;
        QList<Part> parts; // an .xlsx of these, or none for `path`
        QString path;
        WorkbookLimits limits;
        const char *says;
    } cases[] = {
        // A shared string, or all of them together, past their limits.
        {"long-shared.xlsx",
         {titles, {"xl/sharedStrings.xml", sharedStringsHead() + "<si><t>" + longText + "</t></si></sst>"}},
         {},
         standard,
         "超过 32767 个字"},
        {"many-shared.xlsx",
         {titles, {"xl/sharedStrings.xml", sharedStringsHead(), "<si><t>灯箱布</t></si>", 20000, "</sst>"}},
         {},
         small,
         "文字太多（超过 1 MB）"},
        // A cell of the sheet past the limit, or a run of text no cell has.
        {"long-cell.xlsx",
         {sheetOfRows({textCell("A1", "物料编号/条码") + textCell("B1", "名称"),
                       textCell("A2", "A1") + textCell("B2", longText)})},
         {},
         standard,
         "第 2 行 B 列的内容超过 32767 个字"},
        {"long-run.xlsx",
         {{"xl/worksheets/sheet1.xml", sheetHead() + "<row r=\"1\"><c r=\"C1\"><v>", " ", 2 * 1024 * 1024,
           "</v></c></row>" + kSheetTail}},
         {},
         standard,
         "内容过长（超过 1 MB）"},
        {"deep.xlsx",
         {{"xl/worksheets/sheet1.xml", sheetHead() + "<row r=\"1\"><c r=\"A1\">", "<x>", 100000,
           "</c></row>" + kSheetTail}},
         {},
         standard,
         "不是 Excel 工作簿"},
        {"rows.xlsx", {materialSheet(10)}, {}, small, "工作表超过 5 行"},
        // An .xls whose sheets claim more cells, shared strings or bytes than may be given to FreeXL.
        {"far.xls",
         {},
         QStringLiteral(SIGNSHOP_SOURCE_DIR "/tests/materials/data/far.xls"),
         standard,
         "第 2 张工作表范围太大（65536 行 × 256 列）"},
        {"cells.xls",
         {},
         xls,
         xlsLimits(standard.xlsBytes, 40, standard.xlsStrings),
         "范围太大（9 行 × 8 列）"},
        {"strings.xls", {}, xls, xlsLimits(standard.xlsBytes, standard.xlsCells, 3), "文字条目太多"},
        {"bytes.xls", {}, xls, xlsLimits(1024, standard.xlsCells, standard.xlsStrings), "工作簿太大"},
    };
    // Cases with no path are written as packages into the temporary folder first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString path = c.path;
        if (path.isEmpty()) {
            path = dir.filePath(u(c.name));
            ASSERT_TRUE(writePackage(path, c.parts));
        }
        // A refused workbook yields no rows, even where the limit is crossed only after some rows
        // were read, as in rows.xlsx.
        const Sheet sheet = WorkbookReader::firstSheet(path, c.limits);
        EXPECT_TRUE(sheet.error.contains(u(c.says))) << sheet.error.toStdString();
        EXPECT_TRUE(sheet.rows.isEmpty());
    }
    // Within the limits the same workbooks read.
    // Exactly its size, cells (9 × 8 and 1 × 1) and shared strings are let through.
    EXPECT_EQ(WorkbookReader::firstSheet(xls, xlsLimits(5632, 73, 28)).error.toStdString(), "");
    // rows.xlsx, refused under the small limits, reads all 11 rows, title included, under the
    // standard ones.
    const Sheet many = WorkbookReader::firstSheet(dir.filePath(u("rows.xlsx")));
    EXPECT_TRUE(many.error.isEmpty());
    EXPECT_EQ(many.rows.size(), 11);
}

TEST(WorkbookReaderTest, StopsWhenNoLongerWanted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("many.xlsx"));
    ASSERT_TRUE(writePackage(path, {materialSheet(100000)}));
    WorkbookReader reader(path);
    int asked = 0;
    // The callback answers yes twice, then no; the reader keeps asking as it reads, so a
    // 100000-row sheet stops well before its end.
    reader.setStillWanted([&] { return ++asked < 3; });
    ASSERT_TRUE(reader.open());
    SheetRow row;
    int rows = 0;
    while (reader.next(&row))
        ++rows;
    // Stopping is told as cancelled, not as an error, and once stopped the reader gives no further
    // row.
    EXPECT_TRUE(reader.cancelled());
    EXPECT_TRUE(reader.error().isEmpty());
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100000);
    EXPECT_FALSE(reader.next(&row));
}

// ---- the layout -----------------------------------------------------------------------------

Sheet sheetOf(const QList<QVariantList> &rows)
{
    // Rows are numbered from 1, as a reader numbers a sheet without empty rows.
    Sheet s;
    for (int i = 0; i < rows.size(); ++i)
        s.rows << SheetRow{i + 1, rows.at(i)};
    return s;
}

TEST(MaterialImportLayoutTest, FindsTheTitleRowByItsTitlesInAnyOrderAndForm)
{
    const struct
    {
        QList<QVariantList> rows;
        int titleRow; // index, -1 for none
        // The value read under the 进价 title as text() renders it, or empty where the row has none.
        QString price;
        // Titles with no column in the layout, told back as not imported.
        QStringList ignored;
    } cases[] = {
        // the standard titles, in another order, with a column the layout has not
        {{{u("进价"), u("名称"), u("物料编号/条码"), u("颜色")}, {8.5, u("灯箱布"), u("A1")}},
         0,
         u("8.5"),
         {u("颜色")}},
        // full-width brackets and blanks, older titles
        {{{u(" 商品编号 "), u("商品名称"), u("折扣（％）")}, {u("A1"), u("灯箱布")}}, 0, {}, {}},
        // as the list's export writes it: its title above the title row
        {{{QVariant(), QVariant(), u("货品资料")},
          {u("物料编号/条码"), u("名称"), u("进价"), u("成本均价")},
          {u("A1"), u("灯箱布"), 3.0}},
         1,
         u("3"),
         {u("成本均价")}},
        // no name column, or no titles at all
        {{{u("物料编号/条码"), u("进价")}, {u("A1"), 8.5}}, -1, {}, {}},
        {{{u("A1"), u("灯箱布")}}, -1, {}, {}},
    };
    for (const auto &c : cases) {
        const Sheet sheet = sheetOf(c.rows);
        const MaterialImportLayout::Header h = MaterialImportLayout::findHeader(sheet);
        // The index of the title row in sheet.rows, not a sheet row number; -1 when no row carries
        // both a code and a name title.
        EXPECT_EQ(h.rowIndex, c.titleRow) << c.rows.first().first().toString().toStdString();
        if (h.rowIndex < 0)
            continue;
        EXPECT_EQ(h.ignored, c.ignored);
        // The row right after the title row is read with the header found.
        const MaterialImportLayout::Row r = MaterialImportLayout::read(h, sheet.rows.at(h.rowIndex + 1));
        // Values are keyed by the layout's stored column names, so the titles 物料编号/条码 and 商品编号
        // both land under 商品编号, and 商品名称 under 名称.
        EXPECT_EQ(r.values.value(u("商品编号")).toString(), u("A1"));
        EXPECT_EQ(r.values.value(u("名称")).toString(), u("灯箱布"));
        // A missing price stays null rather than becoming empty text, hence the check before
        // text().
        EXPECT_EQ(r.values.value(u("进价")).isNull() ? QString()
                                                     : MaterialImportLayout::text(r.values.value(u("进价"))),
                  c.price);
        EXPECT_TRUE(r.refusal.isEmpty());
    }
}

TEST(MaterialImportLayoutTest, ReadsNumbersAndTextsOfCells)
{
    const Sheet sheet = sheetOf({{u("物料编号/条码"), u("名称"), u("进价")}});
    const MaterialImportLayout::Header h = MaterialImportLayout::findHeader(sheet);
    // Each case is a code and a price as a cell may hold them, what the layout stores for them and
    // the refusal it gives; a refused row's stored price is not compared.
    const struct
    {
        QVariant code;
        QVariant price;
        QString storedCode;
        QVariant storedPrice;
        QString refusal;
    } cases[] = {
        {6901234567892.0,
         u(" 12.5 "),
         u("6901234567892"),
         12.5,
         {}},                                    // a barcode typed as a number keeps its digits
        {u("A1"), u("１２"), u("A1"), 12.0, {}}, // full-width digits
        {u("A1"), u("-1,234,567.25"), u("A1"), -1234567.25, {}},
        {u("A1"), u("1,23"), u("A1"), {}, u("进价不是数字：“1,23”")},
        {u("A1"), u("12元"), u("A1"), {}, u("进价不是数字：“12元”")},
        {u("A1"), u("inf"), u("A1"), {}, u("进价不是数字：“inf”")},
        {u("A1"), QDate(2026, 1, 2), u("A1"), {}, u("进价不是数字：“2026-01-02”")},
        {0.1 + 0.2, QVariant(), u("0.3"), {}, {}},
    };
    // A code typed as a number keeps its digits as text, and 0.1 + 0.2, which as a double is
    // 0.30000000000000004, is stored as 0.3.
    for (const auto &c : cases) {
        // Each row is read alone against the same header of code, name and price.
        const MaterialImportLayout::Row r =
            MaterialImportLayout::read(h, SheetRow{2, {c.code, u("灯箱布"), c.price}});
        EXPECT_EQ(r.values.value(u("商品编号")).toString(), c.storedCode);
        // Stored values are checked only for rows the layout accepts.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(r.values.value(u("进价")), c.storedPrice) << c.price.toString().toStdString();
        }
        EXPECT_EQ(r.refusal, c.refusal) << c.price.toString().toStdString();
    }
}

// ---- the import ------------------------------------------------------------------------------

class MaterialImportTest : public EngineTest
{
protected:
    // Every import test starts with OLD-1 stored, so a sheet row with that code is refused as
    // already there.
    void SetUp() override
    {
        EngineTest::SetUp();
        // Without m_test there is no database to seed.
        if (!m_test)
            return;
        db().exec(u("INSERT INTO sp (商品编号, 名称) VALUES ('OLD-1', '旧料')"));
    }
    // The sp table as text, one line per material in 编号 order, missing values as -, so a whole
    // table compares as one list.
    QStringList stored()
    {
        QStringList rows;
        SqlQuery q(db(),
                   u("SELECT 商品编号, 名称, 单位, 进价, 售价, 拼音码, 盘点日期备注 FROM sp ORDER BY 编号"));
        q.exec();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 7; ++i)
                cells << (q.value(i).isNull() ? u("-") : MaterialImportLayout::text(q.value(i)));
            rows << cells.join(u("|"));
        }
        return rows;
    }
    // Each test writes its workbooks here; the folder goes with the fixture.
    QTemporaryDir dir;
};

TEST_P(MaterialImportTest, AddsTheGoodRowsAndRefusesTheBadOnesWithRowAndReason)
{
    const QStringList before = stored();
    // Read whole or as it goes, and checked a row at a time, a few or all at once: the same.
    const struct
    {
        // The workbook form the rows come from.
        Form form;
        // True stores rows through importRows from an open reader; false hands importSheet the
        // sheet read whole.
        bool streamed;
        // Rows checked against the database per step; 1, 2 and 3 make the steps fall differently
        // across the good and refused rows.
        int stepRows;
    } cases[] = {{Form::SharedStrings, false, MaterialStore::kImportStepRows},
                 {Form::InlineStrings, false, MaterialStore::kImportStepRows},
                 {Form::Xls, false, MaterialStore::kImportStepRows},
                 {Form::SharedStrings, true, 1},
                 {Form::InlineStrings, true, 2},
                 {Form::Xls, true, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << Workbooks::formName(c.form) << (c.streamed ? " streamed" : "")
                                        << " in steps of " << c.stepRows);
        const QString path = Workbooks::materials(c.form, dir.path());
        const Sheet sheet = WorkbookReader::firstSheet(path);
        ASSERT_TRUE(sheet.error.isEmpty());
        QList<MaterialImportProgress> reports;
        // Keeps every report and never cancels.
        auto progress = [&](const MaterialImportProgress &p) {
            reports << p;
            return true;
        };
        MaterialStore store(db());
        store.setImportStepRows(c.stepRows);
        // The reader is opened in every case, though only streamed cases take rows from it.
        WorkbookReader reader(path);
        ASSERT_TRUE(reader.open());
        const MaterialImportResult r =
            c.streamed ? store.importRows(reader, progress) : store.importSheet(sheet, progress);
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.isEmpty());
        // Of the seven data rows, sheet rows 2, 3 and 9 are stored and 4 to 7 refused; refusals
        // come in sheet order with their row and reason.
        EXPECT_EQ(r.added, 3);
        EXPECT_EQ(r.ignoredTitles, QStringList{u("颜色")});
        QStringList refused;
        for (const auto &x : r.refused)
            refused << QString::number(x.row) + u(": ") + x.reason;
        // Row 4 repeats the code of row 3 within the sheet, while row 5's OLD-1 is already in the
        // table from SetUp.
        EXPECT_EQ(refused, (QStringList{u("4: 物料编号“LB-02”与第 3 行重复"), u("5: 物料编号“OLD-1”已存在"),
                                        u("6: 名称为空"), u("7: 进价不是数字：“abc”")}));
        // The numeric code is stored by its digits, the 拼音码 column is filled where the sheet
        // leaves it empty, and the blanks around ACR-1 and the comma of its price are gone.
        const QStringList added = {u("6901234567892|灯箱布|平方米|8.5|15|DXB|2026-11-30"),
                                   u("LB-02|铝板|张|45|70|LB|-"),
                                   u("ACR-1|亚克力板|张|1234.5|-|YKLB|年底盘点")};
        EXPECT_EQ(stored(), before + added);
        ASSERT_FALSE(reports.isEmpty());
        // rows counts the data rows read, seven here; the last report comes from storing and is
        // complete.
        EXPECT_EQ(reports.last().rows, 7);
        EXPECT_TRUE(reports.last().storing);
        EXPECT_EQ(reports.last().done, reports.last().total);
        // Five rows pass the layout's own checks: a report after every step of them.
        EXPECT_GE(reports.size(), 2 + 5 / c.stepRows);
        // Only the seeded material is kept, so the next case starts from the same table.
        db().exec(u("DELETE FROM sp WHERE 商品编号 <> 'OLD-1'"));
    }
}

TEST_P(MaterialImportTest, CancellingStoresNothing)
{
    const Sheet sheet = WorkbookReader::firstSheet(Workbooks::materials(Form::SharedStrings, dir.path()));
    const QStringList before = stored();
    // Cancelled at once, and after every row went in.
    for (const bool atEnd : {false, true}) {
        const MaterialImportResult r = MaterialStore(db()).importSheet(
            sheet, [&](const MaterialImportProgress &p) { return atEnd ? !p.storing : false; });
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(stored(), before) << atEnd;
        // A depth of 0 shows the cancel closed whatever transaction the import had opened.
        EXPECT_EQ(db().transactionDepth(), 0);
    }
}

TEST_P(MaterialImportTest, ASheetWithoutTitlesOrAValueTooLongForItsColumn)
{
    // A sheet with no title row fails the whole import with an error, not as refused rows.
    const MaterialImportResult none = MaterialStore(db()).importSheet(sheetOf({{u("A1"), u("灯箱布")}}));
    EXPECT_FALSE(none.error.isEmpty());
    EXPECT_EQ(none.added, 0);

    // A name of 101 characters and a unit of 51 are each one past the limit its message names; the
    // fourth row repeats the code A1.
    const MaterialImportResult r =
        MaterialStore(db()).importSheet(sheetOf({{u("物料编号/条码"), u("名称"), u("单位")},
                                                 {u("A1"), QString(101, QChar(0x706F)), u("米")},
                                                 {u("A2"), u("灯箱布"), QString(51, QLatin1Char('m'))},
                                                 {u("A1"), u("铝板"), u("张")}}));
    ASSERT_EQ(r.refused.size(), 2);
    EXPECT_EQ(r.refused.at(0).row, 2);
    EXPECT_TRUE(r.refused.at(0).reason.contains(u("名称最多 100 个字")))
        << r.refused.at(0).reason.toStdString();
    EXPECT_EQ(r.refused.at(1).row, 3);
    EXPECT_TRUE(r.refused.at(1).reason.contains(u("单位最多 50 个字")))
        << r.refused.at(1).reason.toStdString();
    // A refused row does not hold its code: a later row may bring it.
    EXPECT_EQ(r.added, 1);
    // The stored A1 is the fourth sheet row's, with its own name and unit and a 拼音码 filled from
    // the name.
    EXPECT_EQ(stored().last(), u("A1|铝板|张|-|-|LB|-"));
}

TEST_P(MaterialImportTest, AFailureHalfwayLeavesTheMaterialsAsTheyWere)
{
    const Sheet sheet = WorkbookReader::firstSheet(Workbooks::materials(Form::Xls, dir.path()));
    // expectAtomic is given the table the import touches and a run that must add all three rows;
    // the count it returns must be above 0.
    EXPECT_GT(
        expectAtomic(db(), {u("sp")}, [&] { return MaterialStore(db()).importSheet(sheet).added == 3; }), 0);
}

// Another workstation, as a second connection, writes between the steps of an import (on
// SQLite a held write lock would keep it waiting, then failing), sees none of the import until
// it is stored whole, and the codes it stores meanwhile are refused to the import: M-2 after
// its row was set aside, M-9 before its row was read.
TEST_P(MaterialImportTest, AnotherWorkstationWritesDuringAnImportAndSeesItWholeOrNotAtAll)
{
    const QString path = dir.filePath(u("many.xlsx"));
    // Twelve materials, M-1 to M-12, on sheet rows 2 to 13.
    ASSERT_TRUE(Workbooks::writeManyMaterials(path, 12, u("M-")));
    // A second connection to the same database, standing for the other workstation.
    std::unique_ptr<Database> other = m_test->reopen();
    auto otherStores = [&](const QString &code) {
        other->exec(u("INSERT INTO sp (商品编号, 名称) VALUES (:c, '另一台电脑')"), {{u("c"), code}});
    };
    MaterialStore store(db());
    // Steps of two rows give several reports between which the other connection can write.
    store.setImportStepRows(2);
    WorkbookReader reader(path);
    ASSERT_TRUE(reader.open());
    int steps = 0;
    int ownRows = 0;
    const MaterialImportResult r = store.importRows(reader, [&](const MaterialImportProgress &p) {
        // At every report the other connection still sees OLD-1 as the only material not written
        // by itself, so nothing of the import shows before it is stored whole.
        EXPECT_EQ(other->scalar(u("SELECT COUNT(*) FROM sp WHERE 名称 <> '另一台电脑'")).toInt(), 1);
        // Storing reports and a report before any row is read are let pass; only reports during
        // checking make the other connection write.
        if (p.storing || p.rows == 0)
            return true;
        // Each counted step the other connection stores a code of its own, OTHER-1, OTHER-2 and so
        // on.
        otherStores(u("OTHER-%1").arg(++steps));
        ++ownRows;
        // At the second counted step it takes M-2 and M-9, which the import must then refuse as
        // sheet rows 3 and 10.
        if (steps == 2) {
            otherStores(u("M-2"));
            otherStores(u("M-9"));
        }
        return true;
    });
    EXPECT_GT(steps, 3);
    // Twelve rows minus the two codes the other connection took.
    EXPECT_EQ(r.added, 10);
    QStringList refused;
    for (const auto &x : r.refused)
        refused << QString::number(x.row) + u(": ") + x.reason;
    EXPECT_EQ(refused, (QStringList{u("3: 物料编号“M-2”已存在"), u("10: 物料编号“M-9”已存在")}));
    // Eleven: OLD-1 and the ten imported.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM sp WHERE 名称 <> '另一台电脑'")).toInt(), 11);
    EXPECT_EQ(other->scalar(u("SELECT COUNT(*) FROM sp WHERE 名称 = '另一台电脑'")).toInt(), ownRows + 2);
    // Every row of both connections has a distinct code, so neither stored a code twice.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(DISTINCT 商品编号) FROM sp")).toInt(), 11 + ownRows + 2);
    // In the sheet's order.
    EXPECT_EQ(db().scalar(u("SELECT 商品编号 FROM sp WHERE 名称 <> '另一台电脑' ORDER BY 编号 DESC LIMIT 1")),
              QVariant(u("M-12")));
}

// Done whole or not at all however many steps it takes: a statement failing at any point, a
// cancel at any report, or the connection lost halfway leaves the materials as they were, and
// the next import stores every row.
TEST_P(MaterialImportTest, AFailureOrCancelAtAnyStepOfALongImportStoresNothing)
{
    const QString path = dir.filePath(u("many.xlsx"));
    ASSERT_TRUE(Workbooks::writeManyMaterials(path, 7, u("M-")));
    // Each run opens its own reader on the same file, so the file can be imported again after a
    // failed or cancelled run; steps of two make seven rows take several steps.
    auto import = [&](Database &on, const MaterialStore::ImportProgress &progress) {
        MaterialStore store(on);
        store.setImportStepRows(2);
        WorkbookReader reader(path);
        EXPECT_TRUE(reader.open());
        return store.importRows(reader, progress);
    };
    const QStringList before = stored();
    EXPECT_GT(expectAtomic(db(), {u("sp")}, [&] { return import(db(), {}).added == 7; }), 7);
    // Once expectAtomic is done the run it let through has stored all seven.
    EXPECT_EQ(stored().size(), before.size() + 7);
    db().exec(u("DELETE FROM sp WHERE 商品编号 <> 'OLD-1'"));

    // A first full run counts the reports, so each one in turn can then be made the one that
    // cancels.
    int reports = 0;
    import(db(), [&](const MaterialImportProgress &) {
        ++reports;
    return true;
});
db().exec(u("DELETE FROM sp WHERE 商品编号 <> 'OLD-1'"));
EXPECT_GT(reports, 4);
// stop 1 cancels at the first report and stop = reports at the last; each must leave the table as
// it was and no transaction open.
for (int stop = 1; stop <= reports; ++stop) {
    int seen = 0;
    const MaterialImportResult r =
        import(db(), [&](const MaterialImportProgress &) { return ++seen < stop; });
    EXPECT_TRUE(r.cancelled) << stop;
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(stored(), before) << stop;
    EXPECT_EQ(db().transactionDepth(), 0);
}

// The connection of the import is lost after a few steps: what it set aside goes with it.
{
    // A connection of its own, so closing it leaves the test's db() usable.
    std::unique_ptr<Database> lost = m_test->reopen();
    int seen = 0;
    EXPECT_THROW(import(*lost,
                        [&](const MaterialImportProgress &) {
                            // Closed from inside the third report while the import still holds its
                            // work open on it; the import's next statement throws DbError.
                            if (++seen == 3)
                                lost->close();
                            return true;
                        }),
                 DbError);
}
// The test's connection never saw what the lost one had set aside.
EXPECT_EQ(stored(), before);
// A fresh import after all of these stores every row, so nothing was left half-held.
EXPECT_EQ(import(db(), {}).added, 7);
EXPECT_EQ(stored().size(), before.size() + 7);
} // namespace

// A workbook whose every row has a cell far to the right (past Excel's last column) imports
// the layout's columns; the title of a column at Excel's last is told as not imported.
TEST_P(MaterialImportTest, CellsFarToTheRightCostNothing)
{
    const QString path = dir.filePath(u("far.xlsx"));
    // 5000 materials, each data row with a numeric cell in ZZZ and the title row with a title in
    // XFD.
    ASSERT_TRUE(writePackage(path, {materialSheet(5000, [](int r) {
                                 return r == 1 ? textCell("XFD1", "颜色")
                                               : "<c r=\"ZZZ" + QByteArray::number(r) + "\"><v>1</v></c>";
                             })}));
    WorkbookReader reader(path);
    ASSERT_TRUE(reader.open());
    // importRows with no progress callback.
    const MaterialImportResult r = MaterialStore(db()).importRows(reader);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // All 5000 rows are stored though each carries a cell at ZZZ, and the XFD title is told back
    // as not imported.
    EXPECT_EQ(r.added, 5000);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_EQ(r.ignoredTitles, QStringList{u("颜色")});
    EXPECT_EQ(db().scalar(u("SELECT 名称 FROM sp WHERE 商品编号 = 'M-5000'")), QVariant(u("灯箱布")));
}

// What the reader refuses reaches the import's caller in words, and nothing is stored.
TEST_P(MaterialImportTest, AWorkbookRefusedHalfwayStoresNothing)
{
    const QString path = dir.filePath(u("long.xlsx"));
    // Row 2500 gets an extra B cell of 40,000 characters; with steps of 100 the 2498 rows before
    // it are checked in many steps before the reader refuses the sheet.
    ASSERT_TRUE(writePackage(path, {materialSheet(3000, [](int r) {
                                 return r == 2500 ? textCell("B2500", QByteArray(40000, 'x')) : QByteArray();
                             })}));
    const QStringList before = stored();
    WorkbookReader reader(path);
    ASSERT_TRUE(reader.open());
    MaterialStore store(db());
    store.setImportStepRows(100);
    const MaterialImportResult r = store.importRows(reader);
    // The reader's message reaches the result as the import's error, naming its sheet row and
    // column.
    EXPECT_TRUE(r.error.contains(u("第 2500 行 B 列的内容超过 32767 个字"))) << r.error.toStdString();
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(MaterialImportTest, TheListsExportAndTheShippedSampleImport)
{
    // The list exported from one database goes into another, costs and running numbers aside.
    struct Listed : ExportSource
    {
        QList<ExportColumn> columns() const override
        {
            QList<ExportColumn> c;
            for (const char *title :
                 {"物料编号/条码", "名称", "规格型号", "折扣(%)", "进价", "成本均价", "商品说明"})
                c << ExportColumn{u(title)};
            return c;
        }
        // Matches the two rows forEachRow gives.
        qint64 rowCountHint() const override { return 2; }
        void forEachRow(const std::function<bool(const QVariantList &)> &fn) const override
        {
            // && skips the second row when fn returns false for the first, as a source must stop
            // when asked.
            fn({u("6901234567892"), u("灯箱布"), u("3.2m"), 5.0, 8.5, 7.9, u("外打灯箱用")}) &&
                fn({u("00123"), u("铝板"), QVariant(), QVariant(), u("1,234.50"), QVariant(), QVariant()});
        }
    };
    const QString exported = dir.filePath(u("export.xlsx"));
    // The title given is written above the title row, which findHeader passes over, as the layout
    // test's third case shows.
    ASSERT_EQ(writeGridWorkbook(Listed(), u("货品资料"), exported).status,
              GridWorkbookResult::Status::Written);
    MaterialImportResult r = MaterialStore(db()).importSheet(WorkbookReader::firstSheet(exported));
    EXPECT_EQ(r.added, 2);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_EQ(r.ignoredTitles, QStringList{u("成本均价")});
    // 商品说明 lands in 备注 and 折扣(%) in 折扣, with the code kept as text.
    EXPECT_EQ(db().scalar(u(
                  "SELECT 备注 FROM sp WHERE 商品编号 = '6901234567892' AND 折扣 = 5 AND 规格型号 = '3.2m'")),
              QVariant(u("外打灯箱用")));
    // The text 1,234.50 is stored as the number 1234.5, and the code 00123 keeps its leading zeros
    // since it came as text.
    EXPECT_EQ(db().scalar(u("SELECT 进价 FROM sp WHERE 商品编号 = '00123'")).toDouble(), 1234.5);

    // The sample shipped with the program is what the writer makes, and imports whole.
    const QString sample = dir.filePath(u("sample.xlsx"));
    ASSERT_TRUE(MaterialImportSample::write(sample));
    QFile shipped(QStringLiteral(SIGNSHOP_SOURCE_DIR "/docs/物料导入格式.xlsx")), written(sample);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The shipped file must match the writer byte for byte; the message tells how to make it
    // again.
    EXPECT_EQ(shipped.readAll(), written.readAll())
        << "rewrite it: build/bin/signshop-importsample docs/物料导入格式.xlsx";
    const Sheet sheet = WorkbookReader::firstSheet(shipped.fileName());
    // Emptied, OLD-1 included, so none of the sample's codes meets one already stored.
    db().exec(u("DELETE FROM sp"));
    r = MaterialStore(db()).importSheet(sheet);
    // Every row but the title row is stored.
    EXPECT_EQ(r.added, int(sheet.rows.size()) - 1);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_TRUE(r.ignoredTitles.isEmpty());
    // The sample's titles cover every column of the layout.
    EXPECT_EQ(MaterialImportLayout::findHeader(sheet).columnAt.size(),
              MaterialImportLayout::columns().size());
}

// Measured when large data is at hand (SIGNSHOP_RECORDS_DATA, as for the other timings); the
// database is the test's own, so both engines are measured alike.
TEST_P(MaterialImportTest, TimeOfTenThousandMaterials)
{
    if (qEnvironmentVariableIsEmpty("SIGNSHOP_RECORDS_DATA"))
        GTEST_SKIP() << "timings only with SIGNSHOP_RECORDS_DATA";
    const QString path = dir.filePath(u("many.xlsx"));
    ASSERT_TRUE(Workbooks::writeManyMaterials(path, 10000, u("M-")));
    QElapsedTimer timer;
    timer.start();
    const Sheet sheet = WorkbookReader::firstSheet(path);
    // restart gives the time the read took and starts timing the import.
    const qint64 read = timer.restart();
    const MaterialImportResult r =
        MaterialStore(db()).importSheet(sheet, [](const MaterialImportProgress &) { return true; });
    const qint64 imported = timer.elapsed();
    EXPECT_EQ(r.added, 10000);
    // The 10000 imported plus OLD-1.
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM sp")).toInt(), 10001);
    std::printf("[   TIME   ] 10000 materials: workbook read in %lld ms, imported in %lld ms\n",
                static_cast<long long>(read), static_cast<long long>(imported));
}

// How long another workstation waits to store a material while 100,000 are imported (or as
// many as SIGNSHOP_IMPORT_MEASURE_ROWS says): it stores one every 20 ms on a connection of its
// own in a thread of its own. Measured with SIGNSHOP_IMPORT_MEASURE set (a folder for the
// workbooks), printed, not judged.
TEST_P(MaterialImportTest, LongestWaitOfAnotherWorkstationDuringALargeImport)
{
    const QString folder = qEnvironmentVariable("SIGNSHOP_IMPORT_MEASURE");
    if (folder.isEmpty())
        GTEST_SKIP() << "measured only with SIGNSHOP_IMPORT_MEASURE";
    // A count above 0 in SIGNSHOP_IMPORT_MEASURE_ROWS replaces the 100,000.
    const int materials = qEnvironmentVariableIntValue("SIGNSHOP_IMPORT_MEASURE_ROWS") > 0
                              ? qEnvironmentVariableIntValue("SIGNSHOP_IMPORT_MEASURE_ROWS")
                              : 100000;
    const QString path = QDir(folder).filePath(u("materials-%1.xlsx").arg(materials));
    // The workbook is written once into the folder and reused by later runs of the same size.
    if (!QFile::exists(path)) {
        ASSERT_TRUE(Workbooks::writeManyMaterials(path, materials, u("M-")));
    }
    // Shared with the writer thread: importing ends its loop, while longest and writes hold what
    // it measured.
    std::atomic<bool> importing{true};
    std::atomic<qint64> longest{0};
    std::atomic<int> writes{0};
    // Written only by the thread and read only after other->wait() has returned.
    QString failure;
    // The thread opens a connection of its own to the same database from this spec.
    const ConnectionSpec target = m_test->target();
    std::unique_ptr<QThread> other(QThread::create([&] {
        try {
            std::unique_ptr<Database> own = Database::open(target, Database::PageCheck::Later);
            QElapsedTimer write;
            for (int n = 0; importing; ++n) {
                write.start();
                own->exec(u("INSERT INTO sp (商品编号, 名称) VALUES (:c, '另一台电脑')"),
                          {{u("c"), u("W-%1").arg(n)}});
                // The timer restarts for each insert, so longest is the slowest single store,
                // connection set-up excluded.
                longest = qMax<qint64>(longest, write.elapsed());
                ++writes;
                QThread::msleep(20);
            }
        } catch (const DbError &e) {
            failure = e.message();
        }
    }));
    other->start();
    QElapsedTimer timer;
    timer.start();
    WorkbookReader reader(path);
    ASSERT_TRUE(reader.open());
    const MaterialImportResult r = MaterialStore(db()).importRows(reader);
    const qint64 took = timer.elapsed();
    // Set only after importRows returns, so the other connection writes for the whole import.
    importing = false;
    other->wait();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(r.added, materials);
    std::printf("[ MEASURE  ] %d materials imported in %lld ms; another connection stored %d materials "
                "meanwhile, the longest wait %lld ms\n",
                materials, static_cast<long long>(took), writes.load(),
                static_cast<long long>(longest.load()));
}

// Runs each TEST_P of MaterialImportTest once per database engine.
INSTANTIATE_ENGINES(MaterialImportTest);

// The workbooks whose reading is measured for memory, one test a run, under /usr/bin/time -v
// (SIGNSHOP_IMPORT_MEASURE names the folder they are written into once).
class WorkbookMeasure : public ::testing::Test
{
protected:
    // Every measurement is skipped unless a folder is named; file() builds paths inside it.
    void SetUp() override
    {
        m_folder = qEnvironmentVariable("SIGNSHOP_IMPORT_MEASURE");
        if (m_folder.isEmpty())
            GTEST_SKIP() << "measured only with SIGNSHOP_IMPORT_MEASURE";
    }
    QString file(const char *name) const { return QDir(m_folder).filePath(u(name)); }
    // A million materials, every column of the layout filled (inline strings); shared strings
    // that expand to some 400 MB, as long texts and as many short ones.
    void write()
    {
        // Each file is written only if missing, so the Write test can make them once and later
        // runs measure reading alone.
        if (!QFile::exists(file("million.xlsx"))) {
            ASSERT_TRUE(Workbooks::writeManyMaterials(file("million.xlsx"), 1000000, u("M-")));
        }
        const Part titles = sheetOfRows({textCell("A1", "物料编号/条码") + textCell("B1", "名称")});
        if (!QFile::exists(file("long-strings.xlsx"))) {
            // 400000 shared strings of 1000 characters each, some 400 MB once expanded.
            ASSERT_TRUE(writePackage(file("long-strings.xlsx"),
                                     {titles,
                                      {"xl/sharedStrings.xml", sharedStringsHead(),
                                       "<si><t>" + QByteArray(1000, 'x') + "</t></si>", 400000, "</sst>"}}));
        }
        if (!QFile::exists(file("many-strings.xlsx"))) {
            // 25,000,000 one-character strings, each entry 17 bytes of XML, some 425 MB in all.
            ASSERT_TRUE(writePackage(file("many-strings.xlsx"), {titles,
                                                                 {"xl/sharedStrings.xml", sharedStringsHead(),
                                                                  "<si><t>x</t></si>", 25000000, "</sst>"}}));
        }
    }
    // Reads the file as an import does, the layout's columns only.
    void read(const char *name)
    {
        write();
        QElapsedTimer timer;
        timer.start();
        WorkbookReader reader(file(name));
        int rows = 0;
        if (reader.open()) {
            SheetRow row;
            QList<SheetRow> head;
            // At most kTitleRows rows are read before the header is found, as an import does; then
            // the reader keeps only the layout's columns.
            while (head.size() < MaterialImportLayout::kTitleRows && reader.next(&row))
                head << row;
            reader.keepColumns(MaterialImportLayout::sheetColumns(MaterialImportLayout::findHeader(head)));
            // Counting starts from the rows already taken, so rows is every row read.
            for (rows = int(head.size()); reader.next(&row);)
                ++rows;
        }
        // A refusal is printed with the count rather than failing the test.
        std::printf("[ MEASURE  ] %s: %d rows read in %lld ms%s%s\n", name, rows,
                    static_cast<long long>(timer.elapsed()),
                    reader.error().isEmpty() ? "" : ", refused: ", reader.error().toUtf8().constData());
    }
    QString m_folder;
};

TEST_F(WorkbookMeasure, Write)
{
    write();
}

TEST_F(WorkbookMeasure, MillionRows)
{
    read("million.xlsx");
}

TEST_F(WorkbookMeasure, LongSharedStrings)
{
    read("long-strings.xlsx");
}

TEST_F(WorkbookMeasure, ManySharedStrings)
{
    read("many-strings.xlsx");
}

// The whole import of a million materials into a new SQLite database.
TEST_F(WorkbookMeasure, ImportMillionRows)
{
    write();
    // A fresh SQLite database of its own, not the engine fixture's, so this import is the only one
    // in it.
    std::unique_ptr<TestDb> test = TestDb::make(Engine::SQLite);
    ASSERT_TRUE(test);
    QElapsedTimer timer;
    timer.start();
    WorkbookReader reader(file("million.xlsx"));
    ASSERT_TRUE(reader.open());
    const MaterialImportResult r = MaterialStore(test->db()).importRows(reader);
    std::printf("[ MEASURE  ] million.xlsx: %d materials imported in %lld ms\n", r.added,
                static_cast<long long>(timer.elapsed()));
}

} // namespace
