/*
 * Tests ExportGridToExcel, which writes a table view or an ExportSource into a new .xlsx workbook
 * and asks ui to open it. SheetReadBack unpacks the written file with the unzip command. It reads
 * the shared strings, the styles and the first worksheet into cells keyed by reference, so each
 * test checks what a spreadsheet would load: the title in C1, column titles in row 2 and one row
 * per record from row 3. TestSource hands out rows from a list or a generator and counts the rows
 * read. Its beforeRow hook lets a test act during an export, for example by cancelling the
 * progress dialog. ui, from GuiTest, records the messages shown and the documents opened.
 */
#include "export/exportgrid.h"

#include "support/guitest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QXmlStreamReader>

#include <iostream>

namespace {

// The text the export must show first when ui cannot open documents.
const QString kNoExcel = QStringLiteral("没有安装Excel!\n请先安装!");

// Waits up to 60 seconds. A timeout or a non-zero exit records a failure and returns empty output,
// so the later XML parsing finds nothing instead of ending the test.
QByteArray runUnzip(const QStringList &args)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), args);
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
        ADD_FAILURE() << "unzip " << args.join(u' ').toStdString() << " failed";
        return {};
    }
    return unzip.readAllStandardOutput();
}

QByteArray unzipMember(const QString &zip, const QString &member)
{
    // -p writes the member's content to standard output.
    return runUnzip({QStringLiteral("-p"), zip, member});
}

QStringList zipMembers(const QString &zip)
{
    // -Z1 lists member names one per line; SkipEmptyParts drops the empty piece after the final
    // newline.
    return QString::fromUtf8(runUnzip({QStringLiteral("-Z1"), zip})).split(u'\n', Qt::SkipEmptyParts);
}

// The first worksheet of an .xlsx file as Excel would load it: every cell with its type ("n" for
// numbers, "s" for any kind of text), its value and its number format ("" for General).
class SheetReadBack
{
public:
    // type is "n" or "s" once shared, inline and formula strings are folded together; any other t
    // attribute is kept as written. format is the format code, or "" for General.
    struct Cell
    {
        QString type;
        QString value;
        QString format;
    };

    explicit SheetReadBack(const QString &path)
    {
        const QStringList members = zipMembers(path);
        // A workbook that writes its text inline has no shared string table, and asking unzip for
        // a missing member would record a failure.
        if (members.contains(QStringLiteral("xl/sharedStrings.xml")))
            readSharedStrings(unzipMember(path, QStringLiteral("xl/sharedStrings.xml")));
        readStyles(unzipMember(path, QStringLiteral("xl/styles.xml")));
        readSheet(unzipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    }

    // Keyed by references such as "C1"; a cell the sheet XML does not contain is absent here.
    QMap<QString, Cell> cells;
    QMap<int, double> widths; // by column number from 1

    bool has(const QString &ref) const { return cells.contains(ref); }
    // A cell of the other type records a failure but still returns its value, so one test reports
    // every wrong cell. A missing cell comes back as a default Cell with an empty type and fails
    // the same way.
    QString text(const QString &ref) const
    {
        const Cell c = cells.value(ref);
        EXPECT_EQ(c.type, QStringLiteral("s")) << ref.toStdString() << " holds " << c.value.toStdString();
        return c.value;
    }
    double number(const QString &ref) const
    {
        const Cell c = cells.value(ref);
        EXPECT_EQ(c.type, QStringLiteral("n")) << ref.toStdString() << " holds " << c.value.toStdString();
        return c.value.toDouble();
    }

private:
    // The sheet's text may sit in a shared string table or inline; both read the same in Excel.
    void readSharedStrings(const QByteArray &xml)
    {
        QXmlStreamReader r(xml);
        // readNextStartElement returns false when it meets an end element, which is not the end of
        // the document, so the loop continues until atEnd. Each si is consumed whole by readText,
        // so an entry's index matches the number a t="s" cell holds.
        while (r.readNextStartElement() || !r.atEnd()) {
            if (r.isStartElement() && r.name() == u"si")
                m_shared << readText(r, u"si");
            else
                r.readNext();
        }
    }

    void readStyles(const QByteArray &xml)
    {
        // Format codes declared in numFmt, by id. An id with no entry is built in and is shown as
        // "builtin N".
        QMap<int, QString> formats;
        // Only xf elements inside cellXfs are the styles a cell's s attribute indexes; xf elements
        // elsewhere must not shift that list.
        bool inCellXfs = false;
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"numFmt")
                formats[r.attributes().value(QLatin1String("numFmtId")).toInt()] =
                    r.attributes().value(QLatin1String("formatCode")).toString();
            else if (r.isStartElement() && r.name() == u"cellXfs")
                inCellXfs = true;
            else if (r.isEndElement() && r.name() == u"cellXfs")
                inCellXfs = false;
            else if (inCellXfs && r.isStartElement() && r.name() == u"xf") {
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                // Appended in document order, with General as an empty string, so position i is
                // the format of style i.
                m_xfFormats << (id == 0 ? QString()
                                        : formats.value(id, QStringLiteral("builtin %1").arg(id)));
            }
        }
    }

    void readSheet(const QByteArray &xml)
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"col") {
                const auto a = r.attributes();
                // One col element covers columns min to max, and all of them get its width.
                for (int c = a.value(QLatin1String("min")).toInt();
                     c <= a.value(QLatin1String("max")).toInt(); ++c)
                    widths[c] = a.value(QLatin1String("width")).toDouble();
            } else if (r.isStartElement() && r.name() == u"c") {
                const auto a = r.attributes();
                const QString ref = a.value(QLatin1String("r")).toString();
                const QString t = a.value(QLatin1String("t")).toString();
                Cell cell;
                // A missing s attribute reads as 0, the first style; an index past the list gives
                // an empty string, General.
                cell.format = m_xfFormats.value(a.value(QLatin1String("s")).toInt());
                const QString raw = readText(r, u"c");
                // A cell without t is a number.
                if (t.isEmpty() || t == u"n") {
                    cell.type = QStringLiteral("n");
                    cell.value = raw;
                } else if (t == u"s") {
                    cell.type = QStringLiteral("s");
                    // For a shared string the raw value is the index into m_shared.
                    cell.value = m_shared.value(raw.toInt());
                } else if (t == u"inlineStr" || t == u"str") {
                    cell.type = QStringLiteral("s");
                    cell.value = raw;
                } else {
                    cell.type = t;
                    cell.value = raw;
                }
                // A second cell with the same reference would replace the first here and hide it.
                EXPECT_FALSE(cells.contains(ref)) << "cell written twice: " << ref.toStdString();
                cells[ref] = cell;
            }
        }
        // A malformed sheet sets the error and ends the loop early, so cells may be incomplete.
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    }

    // The text of the <v> and <t> elements inside the current element.
    static QString readText(QXmlStreamReader &r, QStringView element)
    {
        // Concatenates the text of every v and t element, so rich text made of several runs reads
        // as one string.
        QString text;
        while (!r.atEnd()) {
            r.readNext();
            // readElementText leaves the reader on the closing tag of v or t, so the loop goes on
            // to find the end of element.
            if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t"))
                text += r.readElementText();
            else if (r.isEndElement() && r.name() == element)
                break;
        }
        return text;
    }

    QStringList m_shared;
    QStringList m_xfFormats;
};

// Rows from a list or made on demand; beforeRow lets a test act in the middle of an export.
class TestSource : public ExportSource
{
public:
    // The rows are captured by copy in the generator; the hint starts equal to the row count.
    TestSource(QStringList titles, QList<QVariantList> rows)
        : m_titles(std::move(titles)), m_count(rows.size()), m_make([rows](qint64 i) { return rows[i]; })
    {
        hint = m_count;
    }
    TestSource(QStringList titles, qint64 count, std::function<QVariantList(qint64)> make)
        : m_titles(std::move(titles)), m_count(count), m_make(std::move(make))
    {
        hint = m_count;
    }

    QList<ExportColumn> columns() const override
    {
        QList<ExportColumn> list;
        for (const QString &t : m_titles)
            list << ExportColumn{t};
        return list;
    }
    qint64 rowCountHint() const override { return hint; }
    // beforeRow runs before each row is made and counted in rowsRead. When fn returns false the
    // loop stops, which is how the export stops reading after Cancel. rowsRead is mutable because
    // this method is const.
    void forEachRow(const std::function<bool(const QVariantList &)> &fn) const override
    {
        for (qint64 i = 0; i < m_count; ++i) {
            if (beforeRow)
                beforeRow(i);
            ++rowsRead;
            if (!fn(m_make(i)))
                return;
        }
    }

    qint64 hint;
    std::function<void(qint64)> beforeRow;
    mutable qint64 rowsRead = 0;

private:
    QStringList m_titles;
    qint64 m_count;
    std::function<QVariantList(qint64)> m_make;
};

// Column 0 is A. The tests use only the first few columns, so single letters are enough.
QString ref(int column, int row)
{
    return QString(QChar(u'A' + column)) + QString::number(row);
}

class ExportGridTest : public GuiTest
{
protected:
    // Writes into the test's own temporary folder, with window as the parent of any dialog. It
    // returns the workbook path, or empty when nothing was written.
    QString exportNow(const ExportSource &source, const QString &title)
    {
        return ExportGridToExcel(source, title, ui, &window, m_out.path());
    }
    QStringList writtenFiles() const
    {
        // Only .xlsx files are listed, so a test can see whether an export left a workbook behind.
        return QDir(m_out.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    }

    QWidget window;
    QTemporaryDir m_out;
};

TEST_F(ExportGridTest, SheetHoldsTitleVisibleColumnTitlesAndOneRowPerRecord)
{
    QStandardItemModel model(0, 5);
    model.setHorizontalHeaderLabels({QStringLiteral("商品 编号"), QStringLiteral("成 本 价"),
                                     QStringLiteral("名\u3000称"), QStringLiteral(" 数 量 "),
                                     QStringLiteral("日期")});
    const QList<QVariantList> rows = {
        {QStringLiteral("A01"), 1.5, QStringLiteral("招牌"), 5, QDate(2024, 1, 5)},
        {QStringLiteral("A02"), 2.5, QStringLiteral("灯箱"), 7, QDate(2024, 1, 6)},
    };
    for (const QVariantList &values : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : values) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            items << item;
        }
        model.appendRow(items);
    }
    QTableView view;
    view.setModel(&model);
    // Hidden 成本价 must not be exported, and the moved section makes the visual order 数量, 商品编号, 名称,
    // 日期, which is the order of columns A to D.
    view.setColumnHidden(1, true);
    view.horizontalHeader()->moveSection(3, 0); // the user dragged 数量 to the front

    const QString path =
        ExportGridToExcel(&view, QStringLiteral("实 收 一 览 表"), ui, &window, m_out.path());

    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(ui.openedDocuments, QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
    const SheetReadBack sheet(path);
    EXPECT_EQ(sheet.text("C1"), QStringLiteral("实 收 一 览 表"));
    EXPECT_EQ(sheet.text("A2"), QStringLiteral("数量"));
    EXPECT_EQ(sheet.text("B2"), QStringLiteral("商品编号"));
    EXPECT_EQ(sheet.text("C2"), QStringLiteral("名\u3000称"));
    EXPECT_EQ(sheet.text("D2"), QStringLiteral("日期"));
    EXPECT_EQ(sheet.number("A3"), 5);
    EXPECT_EQ(sheet.text("B3"), QStringLiteral("A01"));
    EXPECT_EQ(sheet.text("C3"), QStringLiteral("招牌"));
    // A date cell stores its day number: 45296 for the first row's date and 45297 for the next
    // day.
    EXPECT_EQ(sheet.number("D3"), 45296);
    EXPECT_EQ(sheet.number("A4"), 7);
    EXPECT_EQ(sheet.text("B4"), QStringLiteral("A02"));
    EXPECT_EQ(sheet.text("C4"), QStringLiteral("灯箱"));
    EXPECT_EQ(sheet.number("D4"), 45297);
    // Nothing else: no hidden 成本价, nothing in E, no sixth row.
    EXPECT_EQ(sheet.cells.size(), 1 + 4 + 2 * 4) << sheet.cells.keys().join(u' ').toStdString();
    // A date column narrower than its dates shows "####".
    EXPECT_GE(sheet.widths.value(4), 10.0);
}

TEST_F(ExportGridTest, ListWithoutRowsGivesOnlyTheTitle)
{
    const TestSource source({QStringLiteral("客户 名称"), QStringLiteral("金额")}, QList<QVariantList>{});

    const QString path = exportNow(source, QStringLiteral("收款明细表"));

    ASSERT_FALSE(path.isEmpty());
    const SheetReadBack sheet(path);
    // With no records only the title is written, not even the column titles in row 2.
    EXPECT_EQ(sheet.cells.keys(), QStringList{QStringLiteral("C1")});
    EXPECT_EQ(sheet.text("C1"), QStringLiteral("收款明细表"));
    EXPECT_EQ(ui.openedDocuments.size(), 1);
}

// type nullptr means the value must leave its cell out entirely. stored is compared as a number
// for "n" cells and as text otherwise. format is the expected format code, empty for General.
struct ValueCase
{
    const char *what;
    QVariant value;
    const char *type; // nullptr: no cell at all
    QString stored;
    QString format;
};

const QString kDate = QStringLiteral("yyyy-mm-dd");
const QString kDateTime = QStringLiteral("yyyy-mm-dd hh:mm:ss");

const QList<ValueCase> &valueCases()
{
    // Numeric text becomes a number only when typing it would keep every character. Leading zeros,
    // twelve or more digits, 16 significant digits, exponents, percent and currency signs and
    // full-width digits stay text. Well-formed thousands separators are dropped. Date text becomes
    // a day number with a date format, so 18:00 adds 0.75 and 6:00 adds 0.25. Impossible dates and
    // mixed separators stay text. A date-time at midnight gets the date-only format. The day after
    // Excel's 29 February 1900 is 61, and earlier dates stay text. Booleans become 是 or 否, and
    // null, empty or byte values give no cell.
    static const QList<ValueCase> cases = {
        {"whole number text", QStringLiteral("123"), "n", QStringLiteral("123"), {}},
        {"negative decimal text", QStringLiteral("-4.5"), "n", QStringLiteral("-4.5"), {}},
        {"thousands separators", QStringLiteral("1,234.50"), "n", QStringLiteral("1234.5"), {}},
        {"blanks around a number", QStringLiteral(" 42 "), "n", QStringLiteral("42"), {}},
        {"fraction without zero", QStringLiteral(".5"), "n", QStringLiteral("0.5"), {}},
        {"zero", QStringLiteral("0"), "n", QStringLiteral("0"), {}},
        {"zero point five", QStringLiteral("0.5"), "n", QStringLiteral("0.5"), {}},
        {"plus sign", QStringLiteral("+7"), "n", QStringLiteral("7"), {}},
        {"eleven digits", QStringLiteral("13812345678"), "n", QStringLiteral("13812345678"), {}},
        {"leading zeros", QStringLiteral("00123"), "s", QStringLiteral("00123"), {}},
        {"one leading zero", QStringLiteral("0123"), "s", QStringLiteral("0123"), {}},
        {"leading zero with separator", QStringLiteral("0,123"), "s", QStringLiteral("0,123"), {}},
        {"13-digit barcode", QStringLiteral("6901234567890"), "s", QStringLiteral("6901234567890"), {}},
        {"twelve digits", QStringLiteral("123456789012"), "s", QStringLiteral("123456789012"), {}},
        {"18-digit ID number",
         QStringLiteral("110101199003071234"),
         "s",
         QStringLiteral("110101199003071234"),
         {}},
        {"ID number ending in X",
         QStringLiteral("11010119900307123X"),
         "s",
         QStringLiteral("11010119900307123X"),
         {}},
        {"16 significant digits",
         QStringLiteral("1234567890.123456"),
         "s",
         QStringLiteral("1234567890.123456"),
         {}},
        {"misplaced separator", QStringLiteral("12,34"), "s", QStringLiteral("12,34"), {}},
        {"trailing separator", QStringLiteral("1,234,"), "s", QStringLiteral("1,234,"), {}},
        {"exponent", QStringLiteral("1E5"), "s", QStringLiteral("1E5"), {}},
        {"percent", QStringLiteral("15%"), "s", QStringLiteral("15%"), {}},
        {"currency sign", QStringLiteral("¥100"), "s", QStringLiteral("¥100"), {}},
        {"trailing point", QStringLiteral("1."), "s", QStringLiteral("1."), {}},
        {"sign alone", QStringLiteral("-"), "s", QStringLiteral("-"), {}},
        {"full-width digits", QStringLiteral("１２３"), "s", QStringLiteral("１２３"), {}},
        {"formula-like text", QStringLiteral("=SUM(A1:A2)"), "s", QStringLiteral("=SUM(A1:A2)"), {}},
        {"text keeps its blanks", QStringLiteral("实 收"), "s", QStringLiteral("实 收"), {}},
        {"date text", QStringLiteral("2024-01-05"), "n", QStringLiteral("45296"), kDate},
        {"short slash date text", QStringLiteral("2024/1/5"), "n", QStringLiteral("45296"), kDate},
        {"date-time text", QStringLiteral("2024/1/5 18:00:00"), "n", QStringLiteral("45296.75"), kDateTime},
        {"date-time text without seconds", QStringLiteral("2024-01-05 6:00"), "n", QStringLiteral("45296.25"),
         kDateTime},
        {"impossible date text", QStringLiteral("2024-02-30"), "s", QStringLiteral("2024-02-30"), {}},
        {"mixed date separators", QStringLiteral("2024-01/05"), "s", QStringLiteral("2024-01/05"), {}},
        {"date", QDate(2024, 1, 5), "n", QStringLiteral("45296"), kDate},
        {"date after Excel's 29 February 1900", QDate(1900, 3, 1), "n", QStringLiteral("61"), kDate},
        {"date before Excel's calendar", QDate(1899, 12, 31), "s", QStringLiteral("1899-12-31"), {}},
        {"date-time", QDateTime(QDate(2024, 1, 5), QTime(12, 0)), "n", QStringLiteral("45296.5"), kDateTime},
        {"date-time at midnight", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "n", QStringLiteral("45352"),
         kDate},
        {"time", QTime(6, 0), "n", QStringLiteral("0.25"), QStringLiteral("hh:mm:ss")},
        {"integer", 42, "n", QStringLiteral("42"), {}},
        {"double", -3.25, "n", QStringLiteral("-3.25"), {}},
        {"integer beyond Excel's digits",
         QVariant(qlonglong(1234567890123456789)),
         "s",
         QStringLiteral("1234567890123456789"),
         {}},
        {"true", true, "s", QStringLiteral("是"), {}},
        {"false", false, "s", QStringLiteral("否"), {}},
        {"null text", QVariant(QMetaType(QMetaType::QString)), nullptr, {}, {}},
        {"null number", QVariant(QMetaType(QMetaType::Double)), nullptr, {}, {}},
        {"empty text", QString(), nullptr, {}, {}},
        {"picture bytes", QByteArray("\x89PNG\r\n"), nullptr, {}, {}},
    };
    return cases;
}

TEST_F(ExportGridTest, ValuesAreStoredAsTypingTheirTextWouldStoreThemUnlessExcelWouldLoseDigits)
{
    QList<QVariantList> rows;
    // Column A holds the case's description, so each sheet row can be matched back to its case.
    for (const ValueCase &c : valueCases())
        rows << QVariantList{QString::fromUtf8(c.what), c.value};
    const TestSource source({QStringLiteral("说明"), QStringLiteral("值")}, rows);

    const SheetReadBack sheet(exportNow(source, QStringLiteral("值")));

    for (int i = 0; i < valueCases().size(); ++i) {
        const ValueCase &c = valueCases()[i];
        // Case i is on sheet row 3 + i, in column B.
        const QString cellRef = ref(1, 3 + i);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sheet.cells.value(ref(0, 3 + i)).value, QString::fromUtf8(c.what));
        if (!c.type) {
            EXPECT_FALSE(sheet.has(cellRef)) << sheet.cells.value(cellRef).value.toStdString();
            continue;
        }
        ASSERT_TRUE(sheet.has(cellRef));
        const SheetReadBack::Cell cell = sheet.cells.value(cellRef);
        EXPECT_EQ(cell.type, QString::fromLatin1(c.type)) << cell.value.toStdString();
        // Compared as doubles, so "1234.5" and another notation of the same number agree.
        if (cell.type == u"n")
            EXPECT_DOUBLE_EQ(cell.value.toDouble(), c.stored.toDouble()) << cell.value.toStdString();
        else
            EXPECT_EQ(cell.value, c.stored);
        EXPECT_EQ(cell.format, c.format);
    }
}

TEST_F(ExportGridTest, WithoutASpreadsheetProgramSaysSoAndKeepsTheFile)
{
    // ui reports that documents cannot be opened, as on a machine without a spreadsheet program.
    ui.documentsOpen = false;
    const TestSource source({QStringLiteral("员工")}, {{QStringLiteral("张三")}});

    const QString path = exportNow(source, QStringLiteral("员工资料"));

    // The first message is the fixed kNoExcel notice; some message also gives the file's path in
    // native separators, and the file is still there.
    ASSERT_GE(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, kNoExcel);
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    ASSERT_TRUE(QFileInfo::exists(path));
    const QString shown = ui.messageTexts().join(u'\n');
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(path))) << shown.toStdString();
    const SheetReadBack sheet(path);
    EXPECT_EQ(sheet.text("C1"), QStringLiteral("员工资料"));
    EXPECT_EQ(sheet.text("A3"), QStringLiteral("张三"));
}

TEST_F(ExportGridTest, EveryExportWritesANewWorkbookAndLeavesTheEarlierOne)
{
    const TestSource first({QStringLiteral("货品")}, {{QStringLiteral("第一次")}});
    const TestSource second({QStringLiteral("货品")}, {{QStringLiteral("第二次")}});

    const QString firstPath = exportNow(first, QStringLiteral("货品资料"));
    const QString secondPath = exportNow(second, QStringLiteral("货品资料"));

    // The same title twice still gives two separate files, both kept and both opened in order.
    EXPECT_NE(firstPath, secondPath);
    EXPECT_EQ(writtenFiles().size(), 2);
    EXPECT_EQ(ui.openedDocuments,
              (QList<QUrl>{QUrl::fromLocalFile(firstPath), QUrl::fromLocalFile(secondPath)}));
    EXPECT_EQ(SheetReadBack(firstPath).text("A3"), QStringLiteral("第一次"));
    EXPECT_EQ(SheetReadBack(secondPath).text("A3"), QStringLiteral("第二次"));
}

TEST_F(ExportGridTest, ExportsEveryRowOfAQueryNotOnlyTheRowsFetchedSoFar)
{
    QSqlQueryModel model;
    // The recursive query yields 1000 rows. QSqlQueryModel fetches them in parts, so canFetchMore
    // is still true before the export, and the export must fetch the rest itself.
    model.setQuery(QSqlQuery(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < 1000) SELECT i AS 编号, 'X' || i AS 名称 FROM n"),
                             db().handle()));
    ASSERT_TRUE(model.canFetchMore()) << "the query should be fetched in parts";
    QTableView view;
    view.setModel(&model);

    const QString path = ExportGridToExcel(&view, QStringLiteral("货品资料"), ui, &window, m_out.path());

    const SheetReadBack sheet(path);
    EXPECT_EQ(sheet.text("A2"), QStringLiteral("编号"));
    EXPECT_EQ(sheet.text("B2"), QStringLiteral("名称"));
    EXPECT_EQ(sheet.number("A3"), 1);
    // Record 1000 lands on sheet row 1002, after the title row and the heading row.
    EXPECT_EQ(sheet.number("A1002"), 1000);
    EXPECT_EQ(sheet.text("B1002"), QStringLiteral("X1000"));
    EXPECT_FALSE(sheet.has("A1003"));
}

TEST_F(ExportGridTest, LongListShowsProgressAndCancelLeavesNoFile)
{
    // 20000 rows are enough for a progress dialog. At row 5000 the hook finds it as a child of
    // window, checks that it is modal and presses Cancel.
    TestSource source({QStringLiteral("编号")}, 20000, [](qint64 i) { return QVariantList{i}; });
    QProgressDialog *seen = nullptr;
    source.beforeRow = [&](qint64 i) {
        if (i == 5000) {
            seen = window.findChild<QProgressDialog *>();
            // An ASSERT inside the lambda returns only from the lambda. seen then stays null, and
            // the check after the export reports it.
            ASSERT_NE(seen, nullptr);
            EXPECT_TRUE(seen->isModal());
            seen->cancel();
        }
    };

    const QString path = exportNow(source, QStringLiteral("进货对账表"));

    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(path.isEmpty());
    // Fewer than 20000 rows read shows the export stopped reading after Cancel instead of
    // finishing the list.
    EXPECT_LT(source.rowsRead, 20000) << "the export should stop soon after Cancel";
    EXPECT_TRUE(writtenFiles().isEmpty()) << writtenFiles().join(u' ').toStdString();
    EXPECT_TRUE(ui.openedDocuments.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.lastMessage().toStdString();
    // The dialog no longer exists once the export has returned.
    EXPECT_EQ(window.findChild<QProgressDialog *>(), nullptr);
}

TEST_F(ExportGridTest, ShortListShowsNoProgress)
{
    TestSource source({QStringLiteral("编号")}, 100, [](qint64 i) { return QVariantList{i}; });
    bool dialog = false;
    // Looks for a progress dialog before every row; with 100 rows none may appear at any point.
    source.beforeRow = [&](qint64) { dialog = dialog || window.findChild<QProgressDialog *>(); };

    exportNow(source, QStringLiteral("员工资料"));

    EXPECT_FALSE(dialog);
    EXPECT_EQ(ui.openedDocuments.size(), 1);
}

TEST_F(ExportGridTest, FolderThatCannotBeWrittenSaysSoAndOpensNothing)
{
    // A plain file is passed where the folder should be, so no workbook can be created inside it.
    const QString blocker = m_out.filePath(QStringLiteral("不是文件夹"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const TestSource source({QStringLiteral("编号")}, {{1}});

    const QString path = ExportGridToExcel(source, QStringLiteral("利润统计"), ui, &window, blocker);

    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(ui.openedDocuments.isEmpty());
    ASSERT_EQ(ui.messages.size(), 1);
    // Exactly one warning, no document opened and an empty path.
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
}

TEST_F(ExportGridTest, WithoutAFolderWritesIntoTheTemporaryExportFolder)
{
    const TestSource source({QStringLiteral("编号")}, {{1}});

    // Without a folder argument the file goes to defaultExportFolder under a name starting with
    // the title. It is removed afterwards because that folder is shared with other runs.
    const QString path = ExportGridToExcel(source, QStringLiteral("利润统计"), ui, &window);

    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(defaultExportFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("利润统计")));
    EXPECT_TRUE(QFile::remove(path));
}

TEST_F(ExportGridTest, TheTemporaryFolderKeepsAMonthOfExports)
{
    const QDir folder(defaultExportFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QDateTime now = QDateTime::currentDateTime();
    struct Old
    {
        const char *name;
        int daysAgo;
        bool kept;
    };
    // Only an old .xlsx is removed: 31 days old goes, 29 days old stays, and a file with another
    // extension stays whatever its age.
    const Old files[] = {{"旧表_a.xlsx", 31, false}, {"近表_b.xlsx", 29, true}, {"旧说明_c.txt", 90, true}};
    for (const Old &f : files) {
        QFile file(folder.filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The modification time is set back; each file closes at the end of its loop pass.
        ASSERT_TRUE(file.setFileTime(now.addDays(-f.daysAgo), QFileDevice::FileModificationTime));
    }
    // An export into the default folder is what clears out the old workbooks.
    const QString path = ExportGridToExcel(TestSource({QStringLiteral("编号")}, {{1}}), QStringLiteral("对账"), ui, &window);
    EXPECT_TRUE(QFile::exists(path));
    for (const Old &f : files) {
        EXPECT_EQ(folder.exists(QString::fromUtf8(f.name)), f.kept) << f.name;
        QFile::remove(folder.filePath(QString::fromUtf8(f.name)));
    }
    QFile::remove(path);
}

TEST_F(ExportGridTest, FiftyThousandRowsOfTenColumnsExportInSeconds)
{
    QStringList titles;
    for (int c = 0; c < 10; ++c)
        titles << QStringLiteral("列 %1").arg(c);
    const TestSource source(titles, 50000, [](qint64 i) {
        // The ten columns are an integer, repeating text, zero-padded digits, a date, a date-time,
        // a decimal, decimal text, a boolean, text with blanks and a null string.
        return QVariantList{i,
                            QStringLiteral("客户%1").arg(i % 997),
                            QStringLiteral("%1").arg(i % 5000, 5, 10, QChar(u'0')),
                            QDate(2024, 1, 1).addDays(i % 366),
                            QDateTime(QDate(2024, 1, 1), QTime(8, 30)).addSecs(i * 60),
                            (i % 1000) * 1.25,
                            QStringLiteral("%1.50").arg(i % 300),
                            i % 2 == 0,
                            QStringLiteral("喷绘写真 %1 平方").arg(i % 40),
                            QVariant(QMetaType(QMetaType::QString))};
    });

    QElapsedTimer timer;
    timer.start();
    const QString path = exportNow(source, QStringLiteral("物 料 统 计 表"));
    const qint64 ms = timer.elapsed();

    std::cout << "[ TIMING   ] 50000 rows x 10 columns exported in " << ms << " ms, "
              << QFileInfo(path).size() / 1024 << " KiB" << std::endl;
    RecordProperty("export_ms", int(ms));
    // Must take under 10 seconds; the time is also printed and recorded as the test property
    // export_ms.
    EXPECT_LT(ms, 10000);
    const SheetReadBack sheet(path);
    EXPECT_EQ(sheet.number("A50002"), 49999);
    // The last record, 49999, gives 4999 padded to five digits, and the leading zero keeps it
    // text.
    EXPECT_EQ(sheet.text("C50002"), QStringLiteral("04999"));
    EXPECT_FALSE(sheet.has("A50003"));
    // Title plus 10 headings plus 9 cells per record: the null tenth column writes no cell.
    EXPECT_EQ(sheet.cells.size(), 1 + 10 + 50000 * 9);
}

} // namespace
