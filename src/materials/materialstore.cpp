/*
 * Reads and writes the materials in the sp table and imports them from sheet rows. Lookups, quick
 * adds, pictures and removal each take one or two statements. importRows finds the title row among
 * the first rows and narrows the later rows to the layout's columns. It then works in steps of up
 * to m_stepRows rows, checking each row alone, against sp and against the rows already set aside,
 * and sets the rows that pass aside in StagedRows, a temporary table. At the end, in one
 * transaction, set-aside rows whose code reached sp meanwhile are refused and the rest are copied
 * into sp in sheet order.
 */
#include "materials/materialstore.h"

#include "db/database.h"
#include "db/rowset.h"
#include "db/schema.h"
#include "db/valuecheck.h"
#include "import/sheetrows.h"
#include "materials/materialimportlayout.h"
#include "materials/pinyin.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kStage = QStringLiteral("material_import_stage");
const QString kStageRow = QStringLiteral("sheet_row");

// The rows of an import that passed, set aside in a temporary table of the connection until
// they are stored together. Writing it holds no lock of the database file (SQLite keeps a
// connection's temporary tables apart) nor of sp; other connections never see it, and it goes
// with the connection. When the import ends without storing, the guard drops it at once; once
// stored, it is left for the connection's end (an import's own connection ends right after)
// or the next import to clear, as dropping a million rows would lengthen the storing
// transaction that other workstations wait for.
class StagedRows
{
public:
    StagedRows(Database &db, const QList<MaterialImportLayout::Column> &columns)
        : m_db(db), m_columns(columns)
    {
        // Double columns of sp become DOUBLE PRECISION and all others TEXT; the extra first column
        // holds the sheet row number.
        const TableDef *sp = Schema::table(QStringLiteral("sp"));
        QStringList definitions{kStageRow + QStringLiteral(" INTEGER")};
        for (const MaterialImportLayout::Column &c : columns)
            definitions << c.column + (sp->column(c.column)->type == ColumnType::Double
                                           ? QStringLiteral(" DOUBLE PRECISION")
                                           : QStringLiteral(" TEXT"));
        // What an earlier import on this connection left is cleared, not added to.
        m_db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                      .arg(kStage, definitions.join(QStringLiteral(", "))));
        m_db.exec(QStringLiteral("DELETE FROM %1").arg(kStage));
        // Indexes the code column, which is the layout's first, for the lookups in rowsOf and the
        // EXISTS check when the rows are stored.
        m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_code ON %1 (%2)")
                      .arg(kStage, columns.first().column));
    }
    ~StagedRows()
    {
        if (m_stored)
            return;
        // A failed drop is only logged, because a destructor must not throw; the table goes with
        // the connection anyway.
        try {
            m_db.exec(QStringLiteral("DROP TABLE %1").arg(kStage));
        } catch (const DbError &e) {
            qWarning("the rows set aside by an import stay until the connection ends: %s",
                     qPrintable(e.message()));
        }
    }
    StagedRows(const StagedRows &) = delete;
    StagedRows &operator=(const StagedRows &) = delete;

    void stored() { m_stored = true; }

    // Sets aside rows of values, in the order of the columns; a row's first value is its number.
    void add(const QList<QVariantList> &rows)
    {
        qsizetype first = 0;
        // Full batches of kRowsPerStatement go through the many-row statement and the remainder
        // one row at a time: 23 rows run two ten-row inserts and three single-row ones.
        for (; first + kRowsPerStatement <= rows.size(); first += kRowsPerStatement)
            insert(m_many, kRowsPerStatement, rows, first);
        for (; first < rows.size(); ++first)
            insert(m_one, 1, rows, first);
    }

    // Which of the codes a set-aside row holds, and the first row that holds each.
    QHash<QString, int> rowsOf(const QStringList &codes)
    {
        QHash<QString, int> found;
        forEachPiece(codes, [&](const QString &in, const QVariantMap &params) {
            // MIN over the row number gives the earliest set-aside row for each code.
            SqlQuery q(m_db, QStringLiteral("SELECT %1, MIN(%2) FROM %3 WHERE %1 IN (%4) GROUP BY %1")
                                 .arg(m_columns.first().column, kStageRow, kStage, in));
            q.bind(params).exec();
            while (q.next())
                found.insert(q.value(0).toString(), q.value(1).toInt());
        });
        return found;
    }

    // Calls fn with an IN list of placeholders and their values for the codes, a piece at a
    // time: the engines take a limited number of parameters to a statement.
    static void forEachPiece(const QStringList &codes,
                             const std::function<void(const QString &, const QVariantMap &)> &fn)
    {
        constexpr int kCodesPerStatement = 100;
        // Each piece binds at most 100 placeholders named :k0 to :k99: 250 codes make pieces of
        // 100, 100 and 50, and an empty list never calls fn.
        for (qsizetype first = 0; first < codes.size(); first += kCodesPerStatement) {
            QStringList placeholders;
            QVariantMap params;
            for (qsizetype i = first; i < qMin(codes.size(), first + kCodesPerStatement); ++i) {
                const QString name = QStringLiteral("k%1").arg(i - first);
                placeholders << QLatin1Char(':') + name;
                params.insert(name, codes.at(i));
            }
            fn(placeholders.join(QStringLiteral(", ")), params);
        }
    }

private:
    // Many rows to a statement, each statement prepared once and run again and again with the
    // next rows' values: preparing and running a statement costs far more than a value.
    static constexpr int kRowsPerStatement = 10;

    void insert(std::unique_ptr<SqlQuery> &statement, int count, const QList<QVariantList> &rows,
                qsizetype first)
    {
        const int width = int(m_columns.size()) + 1;
        // The statement text is built and prepared on the first call only; later calls just rebind
        // the same placeholder names.
        if (!statement) {
            QStringList names{kStageRow};
            for (const MaterialImportLayout::Column &c : m_columns)
                names << c.column;
            QStringList tuples;
            for (int r = 0; r < count; ++r) {
                QStringList placeholders;
                for (int v = 0; v < width; ++v)
                    placeholders << QStringLiteral(":r%1c%2").arg(r).arg(v);
                tuples << QLatin1Char('(') + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            statement = std::make_unique<SqlQuery>(
                m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                          .arg(kStage, names.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", "))));
            // Both statements share m_names, which only grows; the single-row statement's names
            // r0c… are the same as the first row's names of the ten-row one.
            m_names.resize(qMax<qsizetype>(m_names.size(), count * width));
            for (int r = 0; r < count; ++r)
                for (int v = 0; v < width; ++v)
                    m_names[r * width + v] = QStringLiteral("r%1c%2").arg(r).arg(v);
        }
        for (int r = 0; r < count; ++r) {
            const QVariantList &values = rows.at(first + r);
            for (int v = 0; v < width; ++v)
                statement->bind(m_names.at(r * width + v), values.value(v));
        }
        statement->exec();
    }

    Database &m_db;
    // Refers to the caller's list, which must outlive the object; importRows passes the static
    // list from columns().
    const QList<MaterialImportLayout::Column> &m_columns;
    bool m_stored = false;
    std::unique_ptr<SqlQuery> m_many;
    std::unique_ptr<SqlQuery> m_one;
    QStringList m_names; // r<row>c<value>, by row * width + value
};

} // namespace

ListQuery MaterialStore::materialsQuery()
{
    ListQuery q;
    // Every column but the picture: a list of thousands of materials must not carry their images.
    q.select = str("SELECT 编号, 商品编号, 名称, 类别, 规格型号, 单位, 产地, 单位数量, 进价, 售价, 含税单价, 折扣, 库存, "
                   "库存下限, 库存上限, 成本均价, 成本总价, 盘点数量, 盘点日期备注, 拼音码, 五笔码, 备注 FROM sp");
    q.table = QStringLiteral("sp");
    q.key = str("编号");
    q.orderBy = str("编号");
    q.filters << ListFilter::smart(QStringLiteral("locedit"), str("智能查找商品："),
                                   {str("商品编号"), str("名称"), str("类别"), str("规格型号"), str("单位"),
                                    str("拼音码"), str("五笔码")});
    return q;
}

TableRows MaterialStore::materialRows(const QVariant &id)
{
    // A null id selects no row, since 1 = 0 is never true.
    if (id.isNull())
        return {QStringLiteral("sp"), QStringLiteral("1 = 0"), {}, {}};
    return {QStringLiteral("sp"), str("编号 = :id"), {{QStringLiteral("id"), id.toLongLong()}}, {}};
}

bool MaterialStore::matchesExisting(const QString &text)
{
    const Dialect &d = m_db.dialect();
    // A match in code, name, pinyin code or wubi code counts, and a single row is enough.
    const QString sql = str("SELECT 1 FROM sp WHERE ") + d.like(str("商品编号"), QStringLiteral("bh")) + str(" OR ") +
                        d.like(str("名称"), QStringLiteral("mc")) + str(" OR ") + d.like(str("拼音码"), QStringLiteral("pym")) +
                        str(" OR ") + d.like(str("五笔码"), QStringLiteral("wbm")) + QLatin1Char(' ') + d.limit(1);
    const QString p = likePattern(text);
    return !m_db
                .scalar(sql, {{QStringLiteral("bh"), p}, {QStringLiteral("mc"), p}, {QStringLiteral("pym"), p},
                              {QStringLiteral("wbm"), p}})
                .isNull();
}

QList<FoundMaterial> MaterialStore::find(const QString &typed, int limit)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const Dialect &d = m_db.dialect();
    const QString columns = str("商品编号, 名称, 规格型号, 类别, 单位, 产地, 进价");
    // An exact code comes first; only when no material has that code does the looser search over
    // the code, the name and both input codes run, so a scanned code returns just its own material
    // even when it matches others loosely.
    RowSet found = RowSet::read(
        m_db, str("SELECT %1 FROM sp WHERE 商品编号 = :bh ORDER BY 编号 %2").arg(columns, d.limit(limit)),
        {{QStringLiteral("bh"), text}});
    if (found.rows.isEmpty()) {
        const QString p = likePattern(text);
        found = RowSet::read(m_db,
                             str("SELECT %1 FROM sp WHERE %2 OR %3 OR %4 OR %5 ORDER BY 编号 %6")
                                 .arg(columns, d.like(str("商品编号"), str("bh")),
                                      d.like(str("名称"), str("mc")), d.like(str("拼音码"), str("pym")),
                                      d.like(str("五笔码"), str("wbm")), d.limit(limit)),
                             {{QStringLiteral("bh"), p},
                              {QStringLiteral("mc"), p},
                              {QStringLiteral("pym"), p},
                              {QStringLiteral("wbm"), p}});
    }
    QList<FoundMaterial> materials;
    // The columns map by position to code, name, model, category, unit and origin, with the price
    // kept as its QVariant.
    for (const QVariantList &r : std::as_const(found.rows))
        materials << FoundMaterial{r.at(0).toString(),
                                   r.at(1).toString(),
                                   r.at(2).toString(),
                                   r.at(3).toString(),
                                   r.at(4).toString(),
                                   r.at(5).toString(),
                                   r.at(6)};
    return materials;
}

QStringList MaterialStore::sharedCodes()
{
    const TableDef &sp = *Schema::table(QStringLiteral("sp"));
    const UniqueColumn &code = sp.unique.constFirst();
    // A code column that already holds uniqueness needs nothing, and no codes are returned.
    if (Schema::holdsUnique(m_db, sp, code))
        return {};
    const QStringList shared = Schema::sharedValues(m_db, sp, code);
    // Uniqueness is added only when no code is shared; shared codes are returned and the table is
    // left as it is.
    if (shared.isEmpty())
        Schema::makeUnique(m_db, sp, code);
    return shared;
}

QVariant MaterialStore::quickAdd(const QString &code)
{
    // The check and the insert together: two scans of one code on two workstations add one row.
    Transaction t(m_db);
    // A text that matches any material, even loosely, adds nothing and returns a null id without
    // committing.
    if (matchesExisting(code))
        return {};
    // RETURNING gives the 编号 of the new row.
    const QVariant id = m_db.scalar(str("INSERT INTO sp (商品编号) VALUES (:bh) RETURNING 编号"), {{QStringLiteral("bh"), code}});
    t.commit();
    return id;
}

void MaterialStore::remove(const QVariant &id)
{
    m_db.exec(str("DELETE FROM sp WHERE 编号 = :id"), {{QStringLiteral("id"), id.toLongLong()}});
}

QByteArray MaterialStore::picture(const QVariant &id)
{
    return m_db.scalar(str("SELECT 商品图标 FROM sp WHERE 编号 = :id"), {{QStringLiteral("id"), id.toLongLong()}})
        .toByteArray();
}

void MaterialStore::setPicture(const QVariant &id, const QByteArray &image)
{
    // An empty image is stored as a typed null rather than as an empty blob.
    m_db.exec(str("UPDATE sp SET 商品图标 = :img WHERE 编号 = :id"),
              {{QStringLiteral("img"), image.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(image)},
               {QStringLiteral("id"), id.toLongLong()}});
}

bool MaterialStore::purchaseHoldsMaterial(const QString &document, const QString &code)
{
    // True when the lines of that purchase document include this material code.
    return !m_db
                .scalar(str("SELECT 商品编号 FROM purD WHERE 商品编号 = :jspno AND 单据编号 = :djbh"),
                        {{QStringLiteral("jspno"), code}, {QStringLiteral("djbh"), document}})
                .isNull();
}

MaterialImportResult MaterialStore::importSheet(const Sheet &sheet, const ImportProgress &progress)
{
    // An in-memory sheet is wrapped as SheetRows, so both import paths share importRows.
    SheetInMemory rows(sheet);
    return importRows(rows, progress);
}

MaterialImportResult MaterialStore::importRows(SheetRows &rows, const ImportProgress &progress)
{
    MaterialImportResult result;
    // Both helpers discard everything gathered so far, so a cancelled or unreadable import reports
    // no counts and no refusals.
    auto cancelled = [&] {
        result = {};
        result.cancelled = true;
        return result;
    };
    auto unreadable = [&] {
        result = {};
        result.error = rows.error();
        return result;
    };

    // The title row is among the first rows, read whole; from it on only the layout's columns.
    QList<SheetRow> head;
    SheetRow row;
    // Up to kTitleRows rows are read with all their cells, because the title row's columns are not
    // known yet.
    while (head.size() < MaterialImportLayout::kTitleRows && rows.next(&row))
        head << row;
    if (rows.cancelled())
        return cancelled();
    if (!rows.error().isEmpty())
        return unreadable();
    const MaterialImportLayout::Header found = MaterialImportLayout::findHeader(head);
    if (found.rowIndex < 0) {
        result.error = str("工作簿的第一张工作表里找不到标题行：请在第一行写上“物料编号/条码”、“名称”等列标题"
                           "（见帮助中的标准导入格式），再导入。");
        return result;
    }
    result.ignoredTitles = found.ignored;
    const QList<int> wanted = MaterialImportLayout::sheetColumns(found);
    // From here on the reader delivers only the wanted columns, in sheetColumns order, which the
    // renumbered header indexes.
    rows.keepColumns(wanted);
    const MaterialImportLayout::Header header = MaterialImportLayout::keptColumns(found);
    // The rows under the title row that were read whole.
    QList<SheetRow> waiting;
    for (qsizetype i = found.rowIndex + 1; i < head.size(); ++i) {
        // Head rows that were already read are narrowed the same way here; a wanted column past
        // the end of a short row stays null.
        SheetRow kept{head.at(i).number, QVariantList(wanted.size())};
        for (int k = 0; k < wanted.size(); ++k)
            if (wanted.at(k) < head.at(i).cells.size())
                kept.cells[k] = head.at(i).cells.at(wanted.at(k));
        waiting << kept;
    }
    head.clear();

    const QList<MaterialImportLayout::Column> &columns = MaterialImportLayout::columns();
    const TableDef *sp = Schema::table(QStringLiteral("sp"));
    const QString codeColumn = str("商品编号");
    const QString pinyinColumn = str("拼音码");
    const QString taken = str("物料编号“%1”已存在");

    // Made only after the header is found, so a sheet without a title row creates no temporary
    // table.
    StagedRows staged(m_db, columns);
    MaterialImportProgress at;
    auto report = [&] {
        at.done = rows.done();
        at.total = rows.total();
        // Without a callback nothing cancels; a callback that returns false cancels the import.
        return !progress || progress(at);
    };
    if (!report())
        return cancelled();

    struct Candidate
    {
        int row = 0;
        QVariantMap values;
    };
    QHash<QString, QString> initialsOf; // name → its pinyin initials
    bool more = true;
    while (more) {
        // A step: rows read and checked by themselves, then against the materials stored and
        // the rows set aside, with one statement for many codes.
        QList<Candidate> candidates;
        QStringList codes;
        // A step collects up to m_stepRows candidates; empty and refused rows do not count toward
        // it, and rows left over from the head are taken first.
        while (candidates.size() < m_stepRows) {
            if (!waiting.isEmpty())
                row = waiting.takeFirst();
            else if (!rows.next(&row)) {
                more = false;
                break;
            }
            ++at.rows;
            const MaterialImportLayout::Row r = MaterialImportLayout::read(header, row);
            if (r.empty)
                continue;
            if (!r.refusal.isEmpty()) {
                result.refused << MaterialImportResult::Refusal{row.number, r.refusal};
                continue;
            }
            candidates << Candidate{row.number, r.values};
            codes << r.values.value(codeColumn).toString();
        }
        if (rows.cancelled())
            return cancelled();
        if (!rows.error().isEmpty())
            return unreadable();

        // The codes of this step that sp already holds.
        QSet<QString> known;
        StagedRows::forEachPiece(codes, [&](const QString &in, const QVariantMap &params) {
            SqlQuery q(m_db, str("SELECT 商品编号 FROM sp WHERE 商品编号 IN (%1)").arg(in));
            q.bind(params).exec();
            while (q.next())
                known.insert(q.value(0).toString());
        });
        // Each passing row's code is added to earlier below, so a repeat within the same step is
        // refused too, naming the first row that brought the code.
        QHash<QString, int> earlier = staged.rowsOf(codes); // code → row that brought it
        QList<QVariantList> passed;
        for (Candidate &c : candidates) {
            const QString code = c.values.value(codeColumn).toString();
            QString reason;
            // A code already in sp is reported before a repeat within the sheet.
            if (known.contains(code))
                reason = taken.arg(code);
            else if (earlier.contains(code))
                reason = str("物料编号“%1”与第 %2 行重复").arg(code).arg(earlier.value(code));
            if (reason.isEmpty() && c.values.value(pinyinColumn).isNull()) {
                // A name is spelt once per import, however many rows share it.
                const QString name = c.values.value(str("名称")).toString();
                // The result is cached per name, an empty one included; an empty result leaves 拼音码
                // null, and a result is cut to the column's size.
                auto spelt = initialsOf.constFind(name);
                if (spelt == initialsOf.cend())
                    spelt =
                        initialsOf.insert(name, pinyinInitials(name).left(sp->column(pinyinColumn)->size));
                if (!spelt->isEmpty())
                    c.values.insert(pinyinColumn, *spelt);
            }
            // The row number comes first, matching the first column of the staged table.
            QVariantList values{c.row};
            // Values are checked against sp's column definitions in layout order; the first
            // refusal stops the loop, and the row is then dropped.
            for (int i = 0; reason.isEmpty() && i < columns.size(); ++i) {
                const QVariant value = c.values.value(columns.at(i).column);
                reason = ValueCheck::refusal(*sp->column(columns.at(i).column), value);
                values << value;
            }
            if (!reason.isEmpty()) {
                result.refused << MaterialImportResult::Refusal{c.row, reason};
                continue;
            }
            earlier.insert(code, c.row);
            passed << values;
        }
        staged.add(passed);
        if (!report())
            return cancelled();
    }

    // This report lets the job switch to Storing; the callback can still cancel here, before
    // anything is stored.
    at.storing = true;
    if (!report())
        return cancelled();
    QStringList names;
    for (const MaterialImportLayout::Column &c : columns)
        names << c.column;
    const QString list = names.join(QStringLiteral(", "));
    // Matches a set-aside code that another connection put into sp after its step checked it.
    const QString storedMeanwhile =
        str("EXISTS (SELECT 1 FROM sp WHERE sp.商品编号 = %1.商品编号)").arg(kStage);
    // The refusal query, the delete and the insert run together in one transaction.
    Transaction t(m_db);
    {
        SqlQuery q(m_db, str("SELECT %1, 商品编号 FROM %2 WHERE %3").arg(kStageRow, kStage, storedMeanwhile));
        q.exec();
        while (q.next())
            result.refused << MaterialImportResult::Refusal{q.value(0).toInt(),
                                                            taken.arg(q.value(1).toString())};
    }
    m_db.exec(str("DELETE FROM %1 WHERE %2").arg(kStage, storedMeanwhile));
    // Copied in sheet row order; execCount gives the number of rows added.
    result.added =
        m_db.execCount(str("INSERT INTO sp (%1) SELECT %1 FROM %2 ORDER BY %3").arg(list, kStage, kStageRow));
    t.commit();
    // Marked only after the commit: a throw before this point makes the guard drop the table.
    staged.stored();
    // Refusals come from the reading, the step checks and the storing, so they are sorted by sheet
    // row, and ties keep their order.
    std::stable_sort(result.refused.begin(), result.refused.end(),
                     [](const MaterialImportResult::Refusal &a, const MaterialImportResult::Refusal &b) {
                         return a.row < b.row;
                     });
    return result;
}
