#include "db/schema.h"

#include "db/database.h"
#include "db/defaultlayouts.h"
#include "money/ordermoney.h"

#include <QSqlDatabase>

#include <iterator>

namespace {

using T = ColumnType;

ColumnDef col(const char *name, ColumnType type = T::Text, int size = 50)
{
    return ColumnDef{QString::fromUtf8(name), type, size};
}
ColumnDef text(const char *name, int size = 50) { return col(name, T::Text, size); }
ColumnDef dbl(const char *name) { return col(name, T::Double); }
ColumnDef money(const char *name) { return col(name, T::Money); }
// An amount of money, kept to the cent.
ColumnDef amount(const char *name, ColumnType type = T::Double)
{
    ColumnDef c = col(name, type);
    c.cents = true;
    return c;
}
ColumnDef flag(const char *name) { return col(name, T::Bool); }

const QString kSurrogate = QStringLiteral("rid");

// A table whose key is one of its own autonumber columns.
TableDef keyed(const char *name, const char *key, QList<ColumnDef> columns)
{
    return TableDef{QString::fromUtf8(name), std::move(columns), QString::fromUtf8(key), {}};
}

// A table without an autonumber of its own: it gets the surrogate key first.
TableDef plain(const char *name, QList<ColumnDef> columns)
{
    columns.prepend(col("rid", T::AutoNumber));
    return TableDef{QString::fromUtf8(name), std::move(columns), kSurrogate, {}};
}

QList<ColumnDef> expenseColumns()
{
    return {col("编号", T::AutoNumber), text("支出类型"), col("日期", T::DateTime), text("供应商", 150),
            text("支出项目", 100), dbl("数量"), text("单位"), dbl("单价"), amount("金额", T::Money),
            amount("已付金额", T::Money),
            text("支出帐户"), text("支出人"), text("备注", 200)};
}

QList<TableDef> buildTables()
{
    QList<TableDef> t;
    t << keyed("cust", "psid",
               {col("psid", T::AutoNumber), col("fatherid", T::Integer), text("客户编号"), text("客户名称", 250),
                text("客户简称", 100), text("英文名称", 200), text("客户地址", 250), text("送货地址", 250),
                text("联系人"), text("联系电话", 200), text("电话"), text("手机"), text("传真"), text("邮箱", 100),
                text("邮编"), text("QQ"), text("MSN", 100), text("业务员"), text("开单人员"), text("发货方式"),
                text("付款方式"), text("信用等级"), dbl("信用额度"), dbl("交易金额"), dbl("欠款金额"),
                text("客户状态"), text("客户类型"), text("客户级别"), text("重要级别"), text("客户来源"),
                text("责任业务员"), col("主要业务", T::Memo), flag("付款客户"), flag("收款客户"), flag("无效客户"),
                text("备注", 200)});

    t << keyed("cust_sp", "id",
               {col("id", T::AutoNumber), col("psid", T::Integer), text("客户名称", 250), text("商品编号"),
                text("条码"), text("名称", 100), text("内容", 200), text("规格型号"), text("要求", 200), text("类别"),
                text("产地"), text("单位"), dbl("数量"), dbl("售价"), dbl("折扣"), amount("金额"), dbl("散数"),
                money("散数单价"), text("散数单位"), dbl("单位数量"), dbl("税率"), dbl("含税单价"),
                amount("税额", T::Money),
                text("采购单号"), text("其它1"), text("其它2"), dbl("其它3"), text("备注", 200)});

    t << keyed("shd", "psid",
               {text("送货单号"), text("客户名称", 250), text("客户编号"), text("送货地址", 250), text("联系电话", 200),
                text("联系人"), text("手机"), text("送货车牌"), text("开单人员"), text("业务员"), text("录入人员"),
                text("录入时间"), text("日期"), col("日期2", T::DateTime), text("交货日期"), text("发货方式"),
                text("付款方式"), text("采购单号"), amount("总金额", T::Money), text("大写金额", 100),
                amount("已收金额", T::Money),
                text("状态"), text("签回人员"), text("签回时间"), text("订单制作"), text("质检"), text("质检员"),
                flag("选择"), flag("业务选择"), text("其它1"), text("其它2"), text("其它3"), text("备注", 200),
                col("psid", T::AutoNumber), col("fatherid", T::Integer)});

    t << plain("shdsp",
               {col("id", T::Integer), text("送货单号"), text("客户名称", 250), text("商品编号"), text("条码"),
                text("名称", 100), text("内容", 200), text("规格型号"), text("要求", 200), text("类别"), text("产地"),
                text("单位"), dbl("数量"), money("售价"), dbl("折扣"), amount("金额", T::Money), dbl("散数"),
                dbl("单位数量"), dbl("税率"), dbl("含税单价"), dbl("其它3"), money("散数单价"), amount("税额", T::Money), text("散数单位"),
                text("采购单号"), text("其它1"), text("其它2"), text("备注", 200), text("状态")});

    t << plain("cp", {text("业务单号"), text("制作单号"), text("客户名称", 250), text("成品名称", 100),
                      text("内容", 200), text("规格型号"), text("要求", 200), text("单位"), dbl("数量"),
                      text("备注", 200), text("送货"), col("送货日期", T::DateTime), flag("选择")});

    t << plain("zzcl", {col("日期", T::Date), text("业务单号"), text("商品编号"), text("名称", 100), text("规格型号"),
                        text("单位"), dbl("数量"), dbl("进价"), amount("金额"), text("制作人1"), text("制作人2"),
                        text("制作人3"), text("制作人4"), text("制作人5"), text("备注", 200)});

    t << keyed("sp", "编号",
               {col("编号", T::AutoNumber), text("商品编号"), text("名称", 100), text("类别"), text("规格型号"),
                text("单位"), text("产地"), dbl("单位数量"), dbl("进价"), dbl("售价"), dbl("含税单价"), dbl("折扣"),
                dbl("库存"), dbl("库存下限"), dbl("库存上限"), dbl("成本均价"), dbl("成本总价"), dbl("盘点数量"),
                text("盘点日期备注", 100), text("拼音码"), text("五笔码"), col("备注", T::Memo),
                col("商品图标", T::Blob)});
    // Purchases, usage and profit find a material by its code.
    t.last().unique = {{QStringLiteral("商品编号"), QStringLiteral("物料编号/条码不能为空。"),
                        QStringLiteral("物料编号“%1”已存在，不能重复，请换一个编号。")}};

    t << plain("purM", {text("单据编号"), col("日期", T::Date), text("供应商", 150), text("仓库名称"), text("工号"),
                        text("状态")});

    t << keyed("purD", "ID",
               {col("ID", T::AutoNumber), text("单据编号"), text("商品编号"), text("名称"), text("规格型号"),
                text("类别"), text("产地"), text("颜色"), text("单位", 10), dbl("数量"), money("进价"), dbl("折扣"),
                amount("金额"), text("备注", 100)});

    t << keyed("ywsk", "编号",
               {col("编号", T::AutoNumber), col("日期", T::DateTime), text("客户名称", 250), amount("金额"),
                amount("已核销"), text("收入帐户"), text("收款人"), text("业务单号"), text("项目", 100), text("单位"),
                dbl("数量"), dbl("单价"), amount("应收款"), amount("实收款"), text("备注", 200), text("状态"), flag("选择"),
                flag("收款选择")});

    t << keyed("zcdj", "编号", expenseColumns());
    t << keyed("zcdjM", "编号", expenseColumns() << text("审核"));

    t << plain("销货单位",
               {text("中文名称", 100), text("英文名称", 200), text("中文简称"), text("公司地址", 200), text("公司电话"),
                text("公司传真"), text("公司网址", 100), text("公司邮箱", 100), text("公司QQ"), text("手机"),
                text("经营范围", 250), col("公司图标", T::Blob), text("单位名称", 100), text("纳税人识别号"),
                text("地址电话", 200), text("开户行及帐号", 200), text("月天格式"), text("自定格式"), flag("是否删除"),
                text("默认格式")});

    // 密码 holds an Argon2id hash string, longer than any typed password.
    t << plain("usertable", {text("用户"), text("密码", 255), text("职务"), text("权限"), flag("提示")});
    t << plain("bktime", {text("bk_time"), text("bk_path", 255)});
    t << plain("djno", {text("送货单日期"), col("送货单号", T::Integer), text("进仓单日期"), col("进仓单号", T::Integer)});
    t << keyed("bbmc", "编号", {col("编号", T::AutoNumber), text("报表名称"), col("bc", T::Blob), text("排序")});
    t << keyed("客户属性", "编号",
               {col("编号", T::AutoNumber), text("客户状态"), text("付款方式"), text("信用等级"), text("重要级别"),
                text("客户类型"), text("客户级别"), text("客户来源")});
    t << plain("cldw", {text("单位")});
    t << plain("ygzl", {text("员工编号"), text("员工姓名"), text("性别", 10), text("部门"), text("职务"), text("电话"),
                        text("手机"), col("入职日期", T::Date), text("身份证号"), text("身份地址", 200),
                        text("备注", 200)});
    t << plain("yxzl", {text("户名", 100), text("开户银行"), text("帐号"), text("卡号"), dbl("存款"),
                        text("银行地址", 200)});
    t << keyed("zp", "编号",
               {col("编号", T::AutoNumber), text("银行名称"), text("付款行名称"), text("出票人帐号"), text("存根银行"),
                text("收款人", 100), text("用途", 100), dbl("金额小写"), text("金额大写", 100), text("币别"),
                text("日期年大"), text("日期月大"), text("日期日大"), text("日期年小"), text("日期月小"),
                text("日期日小"), text("单位主管"), text("会计"), text("附加信息1", 100), text("附加信息2", 100),
                text("附加信息3", 100)});
    t << plain("setlm", {flag("商品编号"), flag("名称"), flag("规格型号"), flag("产地"), flag("单位"), flag("数量"),
                         flag("折扣"), flag("售价"), flag("金额"), flag("备注"), flag("类别"), flag("散数"),
                         flag("散数单价"), flag("税率"), flag("含税单价"), flag("税额"), flag("采购单号")});
    t << plain("zzd", {text("制作单号"), text("客户名称", 250), text("业务单号"), text("制作项目", 100), text("外发")});
    t << plain("zzdsp", {text("制作单号"), text("名称", 100)});
    t << plain("schema_info", {col("version", T::Integer)});
    // What each write-off moved from a receipt to an order: one row per order and receipt.
    t << plain("hxmx", {text("送货单号"), col("收款编号", T::Integer), money("金额"), col("核销时间", T::DateTime)});
    // The rows each running program has ticked in its lists, by table and row key: a batch acts
    // on its own workstation's ticks only (the 选择 columns of the tables are shared by all).
    t << plain("list_ticks", {text("owner", 40), text("tbl", 40), text("row_key", 100), col("ticked_at", T::DateTime)});
    // Who changed what, when and where: written by the stores with each change (History).
    t << keyed("history", "id",
               {col("id", T::AutoNumber), col("changed_at", T::DateTime), text("user_name"),
                text("workstation", 100), text("object_kind", 20), text("object_key"), text("action", 20),
                text("field", 100), text("old_value", 255), text("new_value", 255)});
    return t;
}

struct IndexDef
{
    const char *table;
    const char *columns;
    bool unique;
};

// Indexes for the lookups every window and counter makes; the two numbers and the material
// code are unique so that two workstations can never store one twice.
const IndexDef kIndexes[] = {
    {"shd", "送货单号", true},     {"shd", "日期2", false},       {"shd", "客户名称", false},
    {"shd", "状态", false},        {"shd", "订单制作", false},    {"shd", "日期", false},
    {"shdsp", "送货单号, id", false}, {"shdsp", "名称", false},  {"cust", "fatherid", false},
    {"cust", "客户名称", false},   {"cust_sp", "客户名称", false}, {"cp", "送货", false},
    {"cp", "业务单号", false},     {"cp", "客户名称", false},     {"zzcl", "业务单号", false},
    {"zzcl", "商品编号", false},   {"sp", "商品编号", true},      {"purM", "单据编号", true},
    {"purM", "日期", false},       {"purD", "单据编号", false},   {"ywsk", "日期", false},
    {"ywsk", "客户名称", false},   {"zcdjM", "日期", false},      {"bbmc", "报表名称", false},
    {"list_ticks", "owner, tbl, row_key", true},
    // The finished-goods list reads in this order, waiting products first, a page at a time.
    {"cp", "COALESCE(送货, ''), 客户名称, 业务单号, rid", false},
    // What each customer was billed and paid, read without visiting the orders (open orders
    // per customer, debts).
    {"shd", "客户名称, 总金额, 已收金额, 状态", false},
    // One row per order and receipt; a receipt's rows are read when it is to be deleted.
    {"hxmx", "收款编号, 送货单号", true},
    // The history is read by record, by period (the log) and by user within a period.
    {"history", "object_kind, object_key, id", false},
    {"history", "changed_at, id", false},
    {"history", "user_name, changed_at, id", false},
};

// The order book's columns a click on a column title sorts by. The grid puts empty values first
// going up, as SQLite does by nature; PostgreSQL puts them last unless an index is made the
// other way, so there each gets an index in the grid's order (read backwards for the way down).
// On SQLite the indexes above serve, and the money column gets one of its own.
const char *const kOrderSortColumns[] = {"送货单号", "日期", "客户名称", "状态", "总金额"};

void createOrderSortIndexes(Database &db)
{
    const bool pg = db.engine() == Engine::PostgreSQL;
    for (int i = 0; i < int(std::size(kOrderSortColumns)); ++i) {
        const QString column = QString::fromUtf8(kOrderSortColumns[i]);
        if (!pg && Schema::leadsIndex(QStringLiteral("shd"), column))
            continue;
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_shd_sort_%1 ON shd (%2%3)")
                    .arg(i + 1)
                    .arg(column, pg ? QStringLiteral(" NULLS FIRST") : QString()));
    }
}

// The text columns the smart searches of the long lists look in: the order records and
// production (orders), the order records' item search (lines), finished goods, material usage
// and receipts.
const QList<TextIndexDef> kTextIndexes = {
    {QStringLiteral("shd"),
     QStringLiteral("psid"),
     {QStringLiteral("日期"), QStringLiteral("送货单号"), QStringLiteral("客户名称"), QStringLiteral("状态"),
      QStringLiteral("签回人员"), QStringLiteral("送货车牌"), QStringLiteral("送货地址"),
      QStringLiteral("联系电话"), QStringLiteral("开单人员"), QStringLiteral("业务员"),
      QStringLiteral("录入人员"), QStringLiteral("备注"), QStringLiteral("订单制作")}},
    {QStringLiteral("shdsp"),
     QStringLiteral("rid"),
     {QStringLiteral("内容"), QStringLiteral("名称"), QStringLiteral("规格型号"), QStringLiteral("要求")}},
    {QStringLiteral("cp"),
     QStringLiteral("rid"),
     {QStringLiteral("成品名称"), QStringLiteral("业务单号"), QStringLiteral("客户名称"),
      QStringLiteral("制作单号")},
     {QStringLiteral("送货日期")}},
    {QStringLiteral("zzcl"),
     QStringLiteral("rid"),
     {QStringLiteral("制作人1"), QStringLiteral("制作人2"), QStringLiteral("制作人3"),
      QStringLiteral("制作人4"), QStringLiteral("制作人5")}},
    {QStringLiteral("ywsk"),
     QStringLiteral("编号"),
     {QStringLiteral("客户名称"), QStringLiteral("业务单号"), QStringLiteral("收款人")},
     {QStringLiteral("日期")}},
};

QString prefixed(const QString &prefix, const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns)
        out << prefix + c;
    return out.join(QStringLiteral(", "));
}

// Makes the text index of a table and fills it from the rows already there. A PostgreSQL
// database whose owner may not add pg_trgm, or an SQLite without FTS5, goes on without it.
void createTextIndex(Database &db, const TextIndexDef &ix)
{
    if (db.engine() == Engine::PostgreSQL) {
        try {
            Transaction t(db);
            db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            t.commit();
        } catch (const DbError &e) {
            qWarning("pg_trgm not available, substring searches scan the table: %s", qPrintable(e.message()));
            return;
        }
        QStringList ops;
        for (const QString &c : ix.columns)
            ops << c + QStringLiteral(" gin_trgm_ops");
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_text ON %2 USING gin (%3)")
                    .arg(db.dialect().foldedName(ix.table), ix.table, ops.join(QStringLiteral(", "))));
        return;
    }
    if (!db.scalar(QStringLiteral("SELECT count(*) FROM pragma_module_list WHERE name = 'fts5'")).toBool()) {
        qWarning("SQLite without FTS5, substring searches scan the table");
        return;
    }
    const QString fts = ix.ftsTable();
    const QStringList columns = ix.ftsColumns();
    const QString cols = columns.join(QStringLiteral(", "));
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, content='%3', content_rowid='%4', tokenize='trigram')")
                .arg(fts, cols, ix.table, ix.key));
    // An external-content index must be told the old values to forget a row.
    const QString forget = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.%3, %4);")
                               .arg(fts, cols, ix.key, prefixed(QStringLiteral("old."), columns));
    const QString learn = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.%3, %4);")
                              .arg(fts, cols, ix.key, prefixed(QStringLiteral("new."), columns));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN %3 END").arg(fts, ix.table, learn));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN %3 END").arg(fts, ix.table, forget));
    // Only a change of an indexed column re-indexes the row (a tick or an amount does not).
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
                .arg(fts, ix.key, cols, ix.table, forget, learn));
    db.exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(fts));
}

// Indexes that came with an upgrade, by the version that brought them.
constexpr int kFinishedGoodsListIndex = 26;
constexpr int kCustomerAmountsIndex = 27;
constexpr int kWriteOffPairsIndex = 28;
constexpr int kHistoryIndexes[] = {29, 30, 31};

// The name of index number n (1-based) of kIndexes; names stay those a new database got, so
// an upgrade makes the same index a new database has.
QString indexName(const Dialect &d, int n)
{
    return QStringLiteral("ix_%1_%2").arg(d.foldedName(QString::fromUtf8(kIndexes[n - 1].table))).arg(n);
}

QString createIndexSql(const Dialect &d, int n)
{
    const IndexDef &ix = kIndexes[n - 1];
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(d, n), QString::fromUtf8(ix.table),
             QString::fromUtf8(ix.columns));
}

int indexNumber(const char *table)
{
    for (int i = 0; i < int(std::size(kIndexes)); ++i)
        if (qstrcmp(kIndexes[i].table, table) == 0)
            return i + 1;
    return 0;
}

// The unique index of a table's column.
int uniqueIndexNumber(const TableDef &table, const QString &column)
{
    for (int i = 0; i < int(std::size(kIndexes)); ++i)
        if (kIndexes[i].unique &&
            table.name.compare(QString::fromUtf8(kIndexes[i].table), Qt::CaseInsensitive) == 0 &&
            QString::fromUtf8(kIndexes[i].columns) == column)
            return i + 1;
    return 0;
}

QString columnType(const Dialect &d, const ColumnDef &c)
{
    const bool pg = d.isPostgres();
    switch (c.type) {
    case T::Text:
        return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case T::Memo:
        return QStringLiteral("TEXT");
    case T::Integer:
        return QStringLiteral("INTEGER");
    case T::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case T::Money:
        return QStringLiteral("NUMERIC(19,4)");
    case T::Date:
        return QStringLiteral("DATE");
    case T::DateTime:
        return pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("DATETIME");
    case T::Bool:
        return QStringLiteral("BOOLEAN DEFAULT FALSE");
    case T::Blob:
        return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    case T::AutoNumber:
        return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return {};
}

QString createTableSql(const Dialect &d, const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << c.name + QLatin1Char(' ') + columnType(d, c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
}

struct ViewDef
{
    QString name;
    QString sql;
};

// The daily summaries read by the performance summary and the handler list. Each of xshz,
// skhz and zchz has one row per day; szrq lists every day that any of them has.
QList<ViewDef> viewDefs(const Dialect &d)
{
    const QString orderDay = d.dayOf(QStringLiteral("日期2"));
    const QString day = d.dayOf(QStringLiteral("日期"));
    return {
        // A day's sales and what those orders still owe, as every money window counts them.
        {QStringLiteral("xshz"),
         QStringLiteral("SELECT %1 AS 日期, SUM(COALESCE(总金额, 0)) AS 销售金额, SUM(%3) AS 应收金额 FROM shd "
                        "WHERE 日期2 IS NOT NULL AND %2 GROUP BY %1")
             .arg(orderDay, OrderMoney::isSale(), OrderMoney::owed())},
        {QStringLiteral("skhz"),
         QStringLiteral("SELECT %1 AS 日期, SUM(COALESCE(金额, 0)) AS 已收款 FROM ywsk "
                        "WHERE 日期 IS NOT NULL GROUP BY %1")
             .arg(day)},
        {QStringLiteral("zchz"),
         QStringLiteral("SELECT %1 AS 日期, SUM(COALESCE(金额, 0)) AS 应付金额, SUM(COALESCE(已付金额, 0)) AS 现付金额 "
                        "FROM zcdjM WHERE 日期 IS NOT NULL GROUP BY %1")
             .arg(day)},
        {QStringLiteral("szrq"),
         QStringLiteral("SELECT 日期 FROM xshz UNION SELECT 日期 FROM skhz UNION SELECT 日期 FROM zchz")},
        // One row per day and handler: what the person took in and what the person paid out.
        {QStringLiteral("skzc"),
         QStringLiteral("SELECT 日期, SUM(实收金额) AS 实收金额, MAX(收款人) AS 收款人, SUM(支出金额) AS 支出金额, "
                        "MAX(支出人) AS 支出人 FROM ("
                        "SELECT %1 AS 日期, COALESCE(收款人, '') AS 经手人, CAST(COALESCE(金额, 0) AS NUMERIC(19,4)) AS 实收金额, "
                        "收款人, CAST(NULL AS NUMERIC(19,4)) AS 支出金额, CAST(NULL AS VARCHAR(50)) AS 支出人 "
                        "FROM ywsk WHERE 日期 IS NOT NULL "
                        "UNION ALL "
                        "SELECT %1, COALESCE(支出人, ''), CAST(NULL AS NUMERIC(19,4)), CAST(NULL AS VARCHAR(50)), "
                        "CAST(COALESCE(已付金额, 0) AS NUMERIC(19,4)), 支出人 "
                        "FROM zcdjM WHERE 日期 IS NOT NULL) h GROUP BY 日期, 经手人")
             .arg(day)},
    };
}

void insertInitialRows(Database &db)
{
    // A is the shop's first manager, so that someone can open 用户管理 and give rights.
    for (const auto &[user, right] : {std::pair{"A", "管理"}, std::pair{"B", ""}})
        db.exec(QStringLiteral("INSERT INTO usertable (用户, 密码, 职务, 权限, 提示) VALUES (:u, NULL, '', :r, :f)"),
                {{QStringLiteral("u"), QString::fromUtf8(user)},
                 {QStringLiteral("r"), QString::fromUtf8(right)},
                 {QStringLiteral("f"), false}});
    db.exec(QStringLiteral("INSERT INTO 销货单位 (月天格式, 自定格式, 是否删除, 默认格式) VALUES ('每月从1开始', '', :f, '')"),
            {{QStringLiteral("f"), false}});
    db.exec(QStringLiteral("INSERT INTO djno (送货单日期, 送货单号, 进仓单日期, 进仓单号) VALUES ('', 1, '', 0)"));
    const TableDef *setlm = Schema::table(QStringLiteral("setlm"));
    QStringList names, values;
    QVariantMap params;
    for (const ColumnDef &c : setlm->columns) {
        if (c.type != T::Bool)
            continue;
        names << c.name;
        values << QStringLiteral(":t");
    }
    params.insert(QStringLiteral("t"), true);
    db.exec(QStringLiteral("INSERT INTO setlm (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
            params);
    db.exec(QStringLiteral("INSERT INTO bktime (bk_time, bk_path) VALUES ('', '')"));
    insertDefaultStoredFormats(db);
    db.exec(QStringLiteral("INSERT INTO schema_info (version) VALUES (:v)"), {{QStringLiteral("v"), Schema::currentVersion()}});
}

} // namespace

const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace Schema {

int currentVersion()
{
    return 8;
}

const QList<TextIndexDef> &textIndexes()
{
    return kTextIndexes;
}

const TextIndexDef *textIndex(const QString &table)
{
    for (const TextIndexDef &ix : kTextIndexes)
        if (ix.table.compare(table, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

bool hasTextIndex(Database &db, const TextIndexDef &index)
{
    if (db.engine() == Engine::PostgreSQL)
        return db.scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = :n"),
                         {{QStringLiteral("n"), QStringLiteral("ix_%1_text").arg(db.dialect().foldedName(index.table))}})
            .toBool();
    return db.tableExists(index.ftsTable());
}

const QList<TableDef> &tables()
{
    static const QList<TableDef> all = buildTables();
    return all;
}

const TableDef *table(const QString &name)
{
    for (const TableDef &t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList viewNames()
{
    QStringList names;
    for (const ViewDef &v : viewDefs(Dialect(Engine::SQLite)))
        names << v.name;
    return names;
}

void create(Database &db)
{
    const Dialect &d = db.dialect();
    for (const TableDef &t : tables())
        db.exec(createTableSql(d, t));
    for (int n = 1; n <= int(std::size(kIndexes)); ++n)
        db.exec(createIndexSql(d, n));
    for (const ViewDef &v : viewDefs(d))
        db.exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(v.name, v.sql));
    for (const TextIndexDef &ix : kTextIndexes)
        createTextIndex(db, ix);
    createOrderSortIndexes(db);
    insertInitialRows(db);
}

QStringList verify(Database &db)
{
    return verify(db.catalogue());
}

QStringList verify(const Database::Catalogue &catalogue)
{
    QStringList problems;
    auto has = [](const QStringList &list, const QString &name) {
        for (const QString &s : list)
            if (s.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const TableDef &t : tables()) {
        const auto found = catalogue.tables.constFind(t.name.toLower());
        if (found == catalogue.tables.cend()) {
            problems << QStringLiteral("数据表 %1").arg(t.name);
            continue;
        }
        QStringList missing;
        for (const ColumnDef &c : t.columns)
            if (!has(*found, c.name))
                missing << c.name;
        if (!missing.isEmpty())
            problems << QStringLiteral("数据表 %1 的列 %2").arg(t.name, missing.join(QStringLiteral("、")));
    }
    for (const QString &v : viewNames())
        if (!catalogue.views.contains(v.toLower()))
            problems << QStringLiteral("查询 %1").arg(v);
    return problems;
}

bool leadsIndex(const QString &table, const QString &column)
{
    for (const IndexDef &index : kIndexes)
        if (table.compare(QString::fromUtf8(index.table), Qt::CaseInsensitive) == 0 &&
            QString::fromUtf8(index.columns).split(QLatin1Char(',')).first().trimmed() == column)
            return true;
    return false;
}

int storedVersion(Database &db)
{
    return db.scalar(QStringLiteral("SELECT MAX(version) FROM schema_info")).toInt();
}

void upgrade(Database &db)
{
    const int stored = storedVersion(db);
    if (stored > currentVersion())
        throw DbError(QStringLiteral("数据库的版本（%1）比本程序新（%2），请先升级程序。").arg(stored).arg(currentVersion()));
    if (stored == currentVersion())
        return;
    // One step per version, all in one transaction.
    Transaction t(db);
    if (stored < 2) {
        db.exec(createTableSql(db.dialect(), *table(QStringLiteral("list_ticks"))));
        db.exec(createIndexSql(db.dialect(), indexNumber("list_ticks")));
    }
    if (stored < 3) {
        db.exec(createIndexSql(db.dialect(), kFinishedGoodsListIndex));
        db.exec(createIndexSql(db.dialect(), kCustomerAmountsIndex));
    }
    if (stored < 5)
        createOrderSortIndexes(db);
    if (stored < 6) {
        db.exec(createTableSql(db.dialect(), *table(QStringLiteral("hxmx"))));
        db.exec(createIndexSql(db.dialect(), kWriteOffPairsIndex));
        // The day's sales now carry what their orders still owe; szrq reads xshz.
        db.exec(QStringLiteral("DROP VIEW IF EXISTS szrq"));
        db.exec(QStringLiteral("DROP VIEW IF EXISTS xshz"));
        for (const ViewDef &v : viewDefs(db.dialect()))
            if (v.name == QStringLiteral("xshz") || v.name == QStringLiteral("szrq"))
                db.exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(v.name, v.sql));
    }
    if (stored < 7)
        // Rows that share a code already keep it and are all there after the upgrade; such a
        // database gets the unique index once its codes no longer repeat, and until then no
        // write shares a code anew (uniqueRefusal).
        for (const TableDef &table : tables())
            for (const UniqueColumn &unique : table.unique)
                makeUnique(db, table, unique);
    if (stored < 8) {
        // The text indexes: the orders' came with version 4, the other long lists' with 8.
        for (const TextIndexDef &ix : kTextIndexes)
            if (!hasTextIndex(db, ix))
                createTextIndex(db, ix);
        // The history of changes (a database that already holds it keeps it as it is).
        if (!db.tableExists(QStringLiteral("history"))) {
            db.exec(createTableSql(db.dialect(), *table(QStringLiteral("history"))));
            for (int n : kHistoryIndexes)
                db.exec(createIndexSql(db.dialect(), n));
        }
    }
    db.exec(QStringLiteral("UPDATE schema_info SET version = :v"), {{QStringLiteral("v"), currentVersion()}});
    t.commit();
}

QString uniqueRefusal(Database &db, const TableDef &table, const UniqueColumn &unique, const QVariant &value,
                      const QVariant &key)
{
    const QString text = value.toString();
    if (value.isNull() || text.trimmed().isEmpty())
        return unique.emptyRefusal;
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :u_value").arg(table.name, unique.column);
    QVariantMap params{{QStringLiteral("u_value"), text}};
    if (!key.isNull()) {
        sql += QStringLiteral(" AND %1 <> :u_key").arg(table.key);
        params.insert(QStringLiteral("u_key"), key);
    }
    if (db.scalar(sql + QLatin1Char(' ') + db.dialect().limit(1), params).isNull())
        return {};
    return unique.takenRefusal.arg(text);
}

QStringList sharedValues(Database &db, const TableDef &table, const UniqueColumn &unique)
{
    SqlQuery q(db, QStringLiteral(
                       "SELECT %2 FROM %1 WHERE %2 IS NOT NULL GROUP BY %2 HAVING count(*) > 1 ORDER BY %2")
                       .arg(table.name, unique.column));
    q.exec();
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

bool holdsUnique(Database &db, const TableDef &table, const UniqueColumn &unique)
{
    const QString name = indexName(db.dialect(), uniqueIndexNumber(table, unique.column));
    if (db.engine() == Engine::PostgreSQL)
        return db
            .scalar(
                QStringLiteral("SELECT i.indisunique FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                               "WHERE c.relname = :n AND pg_table_is_visible(c.oid)"),
                {{QStringLiteral("n"), name}})
            .toBool();
    return db
        .scalar(QStringLiteral("SELECT \"unique\" FROM pragma_index_list(:t) WHERE name = :n"),
                {{QStringLiteral("t"), table.name}, {QStringLiteral("n"), name}})
        .toBool();
}

bool makeUnique(Database &db, const TableDef &table, const UniqueColumn &unique)
{
    if (holdsUnique(db, table, unique))
        return true;
    if (!sharedValues(db, table, unique).isEmpty())
        return false;
    const int n = uniqueIndexNumber(table, unique.column);
    try {
        Transaction t(db);
        db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(indexName(db.dialect(), n)));
        db.exec(createIndexSql(db.dialect(), n));
        t.commit();
    } catch (const DbError &e) {
        // A value shared meanwhile on another workstation, or a PostgreSQL user who may not
        // change the table: the old index stays, and the writes still ask first.
        qWarning("%s stays without its unique index: %s", qPrintable(unique.column), qPrintable(e.message()));
        return false;
    }
    return true;
}

} // namespace Schema
