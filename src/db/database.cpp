#include "db/database.h"

#include "db/schema.h"
#include "db/valuecheck.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>

#include <utility>

namespace {

// What every SQLite connection of the program together may hold in memory (page caches and
// all), chosen by measurement: the records tab on 200,000 orders peaks below 120 MB with it,
// and scans and counts run as fast as with 64 MB for each connection.
constexpr int kCacheBudgetKb = 65536;

// SQLite's soft heap limit is the process's: past it, page caches reuse their pages instead of
// growing, whichever connection asks.
void shareCacheBudget(Database &db)
{
    db.scalar(QStringLiteral("PRAGMA soft_heap_limit = %1").arg(qint64(kCacheBudgetKb) * 1024));
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("signshop-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString folderOf(const ConnectionSpec &target)
{
    return QDir::toNativeSeparators(QFileInfo(target.sqliteFile).absolutePath());
}

// The newest automatic backup of the data folder (数据备份/yyyymmdd/mzbd.mdb), or empty.
QString latestBackup(const ConnectionSpec &target)
{
    const QDir root(QFileInfo(target.sqliteFile).absoluteDir().filePath(QStringLiteral("数据备份")));
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    QStringList days = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &d : std::as_const(days)) {
        const QFileInfo copy(root.filePath(d + QLatin1Char('/') + ConnectionSpec::databaseFileName()));
        if (day.match(d).hasMatch() && copy.isFile() && copy.size() > 0)
            return QDir::toNativeSeparators(copy.absoluteFilePath());
    }
    return {};
}

} // namespace

QString Database::damagedMessage(const ConnectionSpec &target)
{
    const QString backup = latestBackup(target);
    return QStringLiteral("数据库文件 %1 已损坏，不能再使用。\n请关闭本软件，用最近的备份替换它：%2")
        .arg(target.describe(),
             backup.isEmpty() ? QStringLiteral("备份在数据文件夹的“数据备份”文件夹中，每天一个文件夹（yyyymmdd）。")
                              : backup);
}

namespace {

// What SQLite says in English, said in Chinese with what to do. Other texts pass unchanged.
QString errorText(const QSqlError &error, const ConnectionSpec &target)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    const auto says = [&](const char *english) { return text.contains(QLatin1String(english), Qt::CaseInsensitive); };
    if (target.engine == Engine::SQLite) {
        if (says("database is locked") || says("database table is locked"))
            return QStringLiteral("另一台电脑正在保存数据，数据库暂时被占用，这次没有保存。\n请稍等片刻再试一次。");
        if (says("database or disk is full"))
            return QStringLiteral("磁盘已满，数据没有保存。\n请清理数据文件夹 %1 所在磁盘的空间后再试。").arg(folderOf(target));
        if (says("attempt to write a readonly database"))
            return QStringLiteral("数据库是只读的，数据没有保存。\n请让数据文件夹 %1 和其中的 %2 可以写入后再试。")
                .arg(folderOf(target), ConnectionSpec::databaseFileName());
        if (says("database disk image is malformed") || says("file is not a database"))
            return Database::damagedMessage(target);
        if (says("disk I/O error"))
            return QStringLiteral("读写数据库文件 %1 时出错，数据没有保存。\n请检查磁盘（或网络共享）是否正常后再试。").arg(target.describe());
    }
    return text;
}

// Deadlock and serialization failure: PostgreSQL ended this transaction so that another
// workstation's could go on.
bool isConflict(const QSqlError &error, const ConnectionSpec &target)
{
    const QString state = error.nativeErrorCode();
    return target.engine == Engine::PostgreSQL &&
           (state == QLatin1String("40P01") || state == QLatin1String("40001"));
}

const QString kConflict =
    QStringLiteral("另一台电脑正在同时修改同样的数据，这次没有保存，数据没有改动。\n请再试一次。");

DbError statementError(const QSqlError &error, const ConnectionSpec &target)
{
    if (isConflict(error, target))
        return DbError(kConflict, DbError::Kind::Conflict);
    return DbError(errorText(error, target));
}

// Whether the file starts the way every SQLite database does, or as much of that as a cut
// short file still holds.
bool looksLikeSQLite(const QString &path)
{
    static const QByteArray magic("SQLite format 3", 16); // with its closing NUL
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(magic.size());
    return !head.isEmpty() && magic.startsWith(head);
}

// Refuses, before any statement, a file or folder the program cannot write: SQLite would open
// it for reading only and every save would fail.
void checkWritable(const ConnectionSpec &target)
{
    QFile file(target.sqliteFile);
    if (!file.open(QIODevice::ReadWrite))
        throw DbError(QStringLiteral("数据库文件 %1 是只读的，本软件不能在其中保存数据。\n请取消它的只读属性（或给当前用户写入权限）后再启动。")
                          .arg(target.describe()));
    file.close();
    // The write-ahead log and its index are made beside the file.
    QTemporaryFile probe(QFileInfo(target.sqliteFile).absoluteDir().filePath(QStringLiteral(".signshop-XXXXXX")));
    if (!probe.open())
        throw DbError(QStringLiteral("数据文件夹 %1 是只读的，本软件不能在其中保存数据。\n请给当前用户这个文件夹的写入权限后再启动。")
                          .arg(folderOf(target)));
}

} // namespace

Database::Database(const ConnectionSpec &target, const QString &name)
    : m_target(target), m_dialect(target.engine), m_name(name), m_workstation(QSysInfo::machineHostName())
{
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

std::unique_ptr<Database> Database::connect(const ConnectionSpec &target)
{
    const QString driver = target.engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw DbError(QStringLiteral("缺少数据库驱动 %1，请安装 Qt 的 %1 插件。").arg(driver));

    const QString name = nextConnectionName();
    std::unique_ptr<Database> result(new Database(target, name));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    if (target.engine == Engine::SQLite) {
        db.setDatabaseName(target.sqliteFile);
        // Several copies of the program may share the file: wait for a lock instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else {
        db.setHostName(target.host);
        db.setPort(target.port);
        db.setUserName(target.user);
        db.setDatabaseName(target.dbName);
        QString options = QStringLiteral("connect_timeout=10");
        if (!target.options.isEmpty())
            options += QLatin1Char(';') + target.options;
        db.setConnectOptions(options);
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!db.open()) {
        if (target.engine == Engine::SQLite)
            throw DbError(QStringLiteral("无法打开数据库文件 %1：\n%2").arg(target.describe(), errorText(db.lastError(), target)));
        throw DbError(QStringLiteral("无法连接数据库服务器 %1：\n%2").arg(target.describe(), errorText(db.lastError(), target)));
    }
    if (target.engine == Engine::SQLite) {
        // Reading the catalogue is the cheapest proof that the file is an SQLite database;
        // a foreign file fails here without being written to.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            // A file that starts as an SQLite database but cannot be read is one of ours cut
            // short or overwritten, not someone else's file.
            const QString raw = probe.lastError().databaseText();
            const bool notADatabase = raw.contains(QLatin1String("not a database"));
            if (raw.contains(QLatin1String("malformed")) || (notADatabase && looksLikeSQLite(target.sqliteFile)))
                throw DbError(Database::damagedMessage(target));
            if (notADatabase)
                throw DbError(QStringLiteral("文件 %1 不是本软件的数据库：\n%2").arg(target.describe(), raw));
            throw DbError(QStringLiteral("无法打开数据库文件 %1：\n%2").arg(target.describe(), errorText(probe.lastError(), target)));
        }
    } else {
        QSqlQuery setup(db);
        if (!setup.exec(QStringLiteral("SET client_min_messages TO WARNING")))
            throw DbError(errorText(setup.lastError(), target));
    }
    return result;
}

std::unique_ptr<Database> Database::open(const ConnectionSpec &target, PageCheck pages)
{
    if (target.engine == Engine::SQLite) {
        const QFileInfo file(target.sqliteFile);
        if (!file.isFile())
            throw DbError(QStringLiteral("找不到数据库文件 %1。\n新数据库可以用 signshop --init 建立。").arg(target.describe()));
        // Every database of ours holds tables: an empty file is one cut to nothing. SQLite
        // would take it for a new database.
        if (file.size() == 0)
            throw DbError(Database::damagedMessage(target));
        checkWritable(target);
    }

    auto db = connect(target);
    prepare(*db, pages);
    return db;
}

void Database::prepare(Database &db, PageCheck pages)
{
    const ConnectionSpec &target = db.target();
    if (target.engine == Engine::SQLite && pages == PageCheck::Now)
        quickCheck(db);
    // One reading of the catalogue tells whether this is a database of ours and checks its
    // tables; it is read again only after an upgrade.
    Catalogue catalogue = db.catalogue();
    auto check = [&] {
        const QStringList problems = Schema::verify(catalogue);
        if (!problems.isEmpty())
            throw DbError(QStringLiteral("数据库 %1 不完整，缺少：\n%2").arg(target.describe(), problems.join(QLatin1Char('\n'))));
    };
    // Only a database of ours is ever upgraded: one without the version table is refused here,
    // with what it lacks. The full check runs against the upgraded schema.
    if (!catalogue.tables.contains(QStringLiteral("schema_info")))
        check();
    const int stored = Schema::storedVersion(db);
    if (stored != Schema::currentVersion()) {
        // An upgrade writes into the file: its pages are checked before, not after.
        if (target.engine == Engine::SQLite && pages == PageCheck::Later && stored < Schema::currentVersion())
            quickCheck(db);
        Schema::upgrade(db);
        catalogue = db.catalogue();
    }
    check();
    db.findTextIndexes();
    if (target.engine == Engine::SQLite) {
        db.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Lists read pages over and over: the connection may keep up to the whole budget of
        // the file in its cache instead of reading it from the system each time.
        db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheBudgetKb));
        shareCacheBudget(db);
    }
}

void Database::close()
{
    QSqlDatabase db = handle();
    if (db.isOpen())
        db.close();
}

void Database::reopen()
{
    QSqlDatabase db = handle();
    if (!db.isOpen() && !db.open())
        throw DbError(QStringLiteral("无法重新打开数据库 %1：\n%2").arg(m_target.describe(), errorText(db.lastError(), m_target)));
    if (m_target.engine == Engine::PostgreSQL)
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
    prepare(*this, PageCheck::Now);
}

void Database::quickCheck(Database &db)
{
    // Reads every page once: a file with damaged pages is refused before anyone types into
    // it, and before the backup at the end of the day copies it over a good one.
    QSqlQuery check(db.handle());
    check.setForwardOnly(true);
    if (!check.exec(QStringLiteral("PRAGMA quick_check(1)")))
        throw DbError(errorText(check.lastError(), db.target()));
    if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
        throw DbError(Database::damagedMessage(db.target()));
}

std::unique_ptr<Database> Database::openReader(const ConnectionSpec &target)
{
    if (target.engine == Engine::SQLite && !QFileInfo(target.sqliteFile).isFile())
        throw DbError(QStringLiteral("找不到数据库文件 %1。").arg(target.describe()));
    auto db = connect(target);
    if (target.engine == Engine::SQLite) {
        db->exec(QStringLiteral("PRAGMA query_only = 1"));
        // A reader counts and sums what the main connection has mostly read already: it keeps
        // SQLite's small default cache, within the one budget.
        shareCacheBudget(*db);
    } else {
        db->exec(QStringLiteral("SET default_transaction_read_only = on"));
    }
    db->findTextIndexes();
    return db;
}

std::unique_ptr<Database> Database::create(const ConnectionSpec &target)
{
    if (target.engine == Engine::PostgreSQL) {
        auto db = connect(target);
        const QVariant tables = db->scalar(QStringLiteral(
            "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"));
        if (tables.toInt() > 0)
            throw DbError(QStringLiteral("数据库 %1 中已有数据表，未做任何更改。").arg(target.describe()));
        Transaction t(*db);
        Schema::create(*db);
        t.commit();
        return db;
    }

    const QFileInfo file(target.sqliteFile);
    if (file.exists())
        throw DbError(QStringLiteral("数据库文件 %1 已存在，未做任何更改。").arg(target.describe()));
    if (!QDir().mkpath(file.absolutePath()))
        throw DbError(QStringLiteral("无法建立数据文件夹 %1。").arg(QDir::toNativeSeparators(file.absolutePath())));

    // Build the database under a temporary name and move it into place only when complete,
    // so a failure never leaves a half-made mzbd.mdb behind.
    ConnectionSpec temp = target;
    temp.sqliteFile = file.absoluteFilePath() + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(temp.sqliteFile);
    try {
        auto db = connect(temp);
        Transaction t(*db);
        Schema::create(*db);
        t.commit();
    } catch (...) {
        QFile::remove(temp.sqliteFile);
        QFile::remove(temp.sqliteFile + QStringLiteral("-journal"));
        throw;
    }
    if (!QFile::rename(temp.sqliteFile, file.absoluteFilePath())) {
        QFile::remove(temp.sqliteFile);
        throw DbError(QStringLiteral("数据库文件 %1 已存在或无法写入，未做任何更改。").arg(target.describe()));
    }
    return open(target);
}

void Database::exec(const QString &sql, const QVariantMap &params)
{
    SqlQuery(*this, sql).bind(params).exec();
}

int Database::execCount(const QString &sql, const QVariantMap &params)
{
    SqlQuery q(*this, sql);
    q.bind(params).exec();
    return q.rowsAffected();
}

QVariant Database::scalar(const QString &sql, const QVariantMap &params)
{
    SqlQuery q(*this, sql);
    q.bind(params).exec();
    return q.next() ? q.value(0) : QVariant();
}

QStringList Database::distinctTexts(const QString &table, const QString &column)
{
    const TableDef *def = Schema::table(table);
    if (!def || !def->column(column))
        throw DbError(QStringLiteral("没有数据列 %1.%2。").arg(table, column));
    const QString sql =
        Schema::leadsIndex(table, column)
            ? QStringLiteral("WITH RECURSIVE n(x) AS (SELECT MIN(%2) FROM %1 UNION ALL "
                             "SELECT (SELECT MIN(%2) FROM %1 WHERE %2 > n.x) FROM n WHERE n.x IS NOT NULL) "
                             "SELECT x FROM n WHERE x IS NOT NULL")
            : QStringLiteral("SELECT DISTINCT %2 FROM %1 WHERE %2 IS NOT NULL ORDER BY %2");
    SqlQuery q(*this, sql.arg(def->name, column));
    q.exec();
    QStringList values;
    while (q.next()) {
        const QString value = q.value(0).toString();
        if (!value.isEmpty())
            values << value;
    }
    return values;
}

QList<QStringList> Database::distinctTexts(const QString &table, const QStringList &columns)
{
    const TableDef *def = Schema::table(table);
    QList<QStringList> lists(columns.size());
    QStringList scanned;
    QList<int> scannedAt;
    for (int i = 0; i < columns.size(); ++i) {
        if (!def || !def->column(columns.at(i)))
            throw DbError(QStringLiteral("没有数据列 %1.%2。").arg(table, columns.at(i)));
        if (Schema::leadsIndex(table, columns.at(i)) || columns.size() == 1) {
            lists[i] = distinctTexts(table, columns.at(i));
        } else {
            scanned << columns.at(i);
            scannedAt << i;
        }
    }
    if (scanned.isEmpty())
        return lists;
    QList<QSet<QString>> seen(scanned.size());
    SqlQuery q(*this, QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(scanned.join(QStringLiteral(", ")), def->name));
    q.exec();
    while (q.next())
        for (int c = 0; c < scanned.size(); ++c)
            if (const QString value = q.value(c).toString(); !value.isEmpty())
                seen[c].insert(value);
    for (int c = 0; c < scanned.size(); ++c) {
        QStringList values(seen.at(c).cbegin(), seen.at(c).cend());
        values.sort();
        lists[scannedAt.at(c)] = values;
    }
    return lists;
}

int Database::textIndexMatches(const QString &table, const QString &phrases, int cap)
{
    return scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1_text WHERE %1_text MATCH :p LIMIT %2) AS m")
                      .arg(table)
                      .arg(cap),
                  {{QStringLiteral("p"), phrases}})
        .toInt();
}

void Database::findTextIndexes()
{
    m_dialect = Dialect(m_dialect.engine());
    if (engine() != Engine::SQLite)
        return;
    for (const TextIndexDef &ix : Schema::textIndexes())
        if (Schema::hasTextIndex(*this, ix))
            m_dialect.setTextIndex(ix.table, ix.key, ix.ftsColumns());
}

void Database::failInjected(const QString &sql)
{
    ++m_failFired;
    if (--m_failTimes > 0)
        m_failIn = m_failEvery;
    if (m_failKind == DbError::Kind::Conflict)
        throw DbError(kConflict, DbError::Kind::Conflict);
    throw DbError(QStringLiteral("数据库拒绝了这条语句（测试注入的故障）：\n%1").arg(sql));
}

void Database::rollback(const QString &sql)
{
    const int armed = std::exchange(m_failIn, 0);
    try {
        exec(sql);
    } catch (...) {
        m_failIn = armed;
        throw;
    }
    m_failIn = armed;
}

bool Database::tableExists(const QString &table) const
{
    const QStringList tables = handle().tables(QSql::AllTables);
    const QString folded = m_dialect.foldedName(table);
    for (const QString &t : tables)
        if (t.compare(folded, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Database::columns(const QString &table) const
{
    const QSqlRecord record = handle().record(m_dialect.foldedName(table));
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

Database::Catalogue Database::catalogue()
{
    // One statement, not one per table: on a server each is a round trip, and the check of the
    // schema at start-up reads them all.
    const QString sql = engine() == Engine::SQLite
                            ? QStringLiteral("SELECT m.type = 'view', lower(m.name), p.name FROM sqlite_master m "
                                             "JOIN pragma_table_info(m.name) p WHERE m.type IN ('table', 'view')")
                            : QStringLiteral("SELECT c.relkind = 'v', lower(c.relname), a.attname FROM pg_attribute a "
                                             "JOIN pg_class c ON c.oid = a.attrelid "
                                             "WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = "
                                             "current_schema()) AND c.relkind IN ('r', 'v', 'p') AND a.attnum > 0 "
                                             "AND NOT a.attisdropped ORDER BY c.relname, a.attnum");
    SqlQuery q(*this, sql);
    q.exec();
    Catalogue found;
    while (q.next())
        (q.value(0).toBool() ? found.views : found.tables)[q.value(1).toString()] << q.value(2).toString();
    return found;
}

SqlQuery::SqlQuery(Database &db, const QString &sql) : m_db(db), m_sql(sql), m_query(db.handle())
{
    m_query.setForwardOnly(true);
}

SqlQuery &SqlQuery::bind(const QString &name, const QVariant &value)
{
    m_params.insert(name, m_db.dialect().bindValue(value));
    return *this;
}

SqlQuery &SqlQuery::bind(const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        bind(it.key(), it.value());
    return *this;
}

SqlQuery &SqlQuery::exec()
{
    // Both engines refuse the same values with the same message, before either is asked.
    ValueCheck::check(m_sql, m_params);
    m_db.countStatement(m_sql);
    bool ok;
    if (m_params.isEmpty()) {
        ok = m_query.exec(m_sql);
    } else {
        // A statement run again with new values (a loop of inserts) is prepared once.
        ok = (m_query.lastQuery() == m_sql && !m_query.boundValues().isEmpty()) || m_query.prepare(m_sql);
        for (auto it = m_params.cbegin(); ok && it != m_params.cend(); ++it)
            m_query.bindValue(QLatin1Char(':') + it.key(), it.value());
        ok = ok && m_query.exec();
    }
    if (!ok) {
        qWarning("statement failed: %s", qPrintable(m_sql));
        throw statementError(m_query.lastError(), m_db.target());
    }
    return *this;
}

Transaction::Transaction(Database &db) : m_db(db), m_level(db.m_depth)
{
    if (m_level == 0)
        db.exec(db.engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    else
        db.exec(QStringLiteral("SAVEPOINT sp%1").arg(m_level));
    ++db.m_depth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    m_db.m_depth = m_level;
    try {
        if (m_level == 0) {
            m_db.rollback(QStringLiteral("ROLLBACK"));
        } else {
            m_db.rollback(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(m_level));
            m_db.rollback(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(m_level));
        }
    } catch (const DbError &e) {
        qWarning("rollback failed: %s", qPrintable(e.message()));
    }
}

void Transaction::commit()
{
    if (m_level == 0)
        m_db.exec(QStringLiteral("COMMIT"));
    else
        m_db.exec(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(m_level));
    m_done = true;
    m_db.m_depth = m_level;
}
