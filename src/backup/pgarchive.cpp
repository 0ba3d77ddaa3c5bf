#include "backup/pgarchive.h"

#include "db/database.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString quoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// The connection as a libpq keyword string, the options of the program's connection included.
QString connInfo(const ConnectionSpec &target)
{
    QStringList parts{
        QStringLiteral("host=") + quoted(target.host), QStringLiteral("port=%1").arg(target.port),
        QStringLiteral("dbname=") + quoted(target.dbName), QStringLiteral("connect_timeout=10")};
    if (!target.user.isEmpty())
        parts << QStringLiteral("user=") + quoted(target.user);
    for (const QString &option : target.options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = option.indexOf(QLatin1Char('='));
        if (eq > 0)
            parts << option.left(eq).trimmed() + QLatin1Char('=') + quoted(option.mid(eq + 1).trimmed());
    }
    return parts.join(QLatin1Char(' '));
}

QString findTool(const QString &tool)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        throw DbError(
            QStringLiteral("找不到 %1。请安装 PostgreSQL 的客户端工具（postgresql-client）。").arg(tool));
    return program;
}

void start(QProcess &process, const QString &tool, const QStringList &args)
{
    const QString program = findTool(tool);
    process.start(program, args);
    if (!process.waitForStarted())
        throw DbError(QStringLiteral("无法启动 %1。").arg(program));
}

bool failed(const QProcess &process)
{
    return process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
}

[[noreturn]] void fail(const QString &tool, QProcess &process)
{
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    throw DbError(
        QStringLiteral("%1 失败：%2")
            .arg(tool, errors.isEmpty() ? QStringLiteral("退出码 %1").arg(process.exitCode()) : errors));
}

// Runs a tool to its end, reporting that it is still busy; returns its standard output.
QByteArray run(const QString &tool, const QStringList &args, const CopyProgress &progress)
{
    QProcess process;
    start(process, tool, args);
    // Asked once at the start too, so a stop is heard however fast the tool is.
    bool first = true;
    while (first || !process.waitForFinished(100)) {
        first = false;
        if (process.state() == QProcess::NotRunning)
            break;
        if (progress && !progress(0, 0)) {
            process.kill();
            process.waitForFinished();
            throw DbError(QStringLiteral("已中止。"));
        }
    }
    if (failed(process))
        fail(tool, process);
    return process.readAllStandardOutput();
}

} // namespace

namespace PgArchive {

QString fileName()
{
    return QStringLiteral("mzbd.pgdump");
}

void dump(const ConnectionSpec &target, const QString &file, const CopyProgress &progress)
{
    run(QStringLiteral("pg_dump"),
        {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
         QStringLiteral("--file=") + file, QStringLiteral("--dbname=") + connInfo(target)},
        progress);
}

void checkOurs(const QString &file)
{
    const QString list =
        QString::fromUtf8(run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, {}));
    // Lines such as "215; 1259 16390 TABLE public shd shop".
    QStringList tables;
    for (const QString &line : list.split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int at = words.indexOf(QStringLiteral("TABLE"));
        if (!line.startsWith(QLatin1Char(';')) && at >= 0 && at + 2 < words.size())
            tables << words.at(at + 2).toLower();
    }
    for (const char *needed : {"schema_info", "shd", "shdsp", "usertable", "bktime", "销货单位"})
        if (!tables.contains(QString::fromUtf8(needed)))
            throw DbError(QStringLiteral("其中没有本软件的数据表 %1。").arg(QString::fromUtf8(needed)));
}

int version(const QString &file)
{
    // The rows of schema_info as the script pg_restore would run them: a line "COPY
    // public.schema_info (version) FROM stdin;", one line a row, and a line "\." at the end.
    const QStringList lines =
        QString::fromUtf8(run(QStringLiteral("pg_restore"),
                              {QStringLiteral("--data-only"), QStringLiteral("--table=schema_info"),
                               QStringLiteral("--file=-"), file},
                              {}))
            .split(QLatin1Char('\n'));
    // The table has more columns than the version (its row key): the COPY line names them in
    // the order of the fields of each row, separated by tabs.
    int version = 0;
    int field = -1;
    for (const QString &line : lines) {
        if (field < 0 && line.startsWith(QLatin1String("COPY ")) &&
            line.contains(QLatin1String("schema_info"))) {
            const int open = line.indexOf(QLatin1Char('('));
            const int close = line.indexOf(QLatin1Char(')'), open);
            const QStringList columns = line.mid(open + 1, close - open - 1).split(QLatin1Char(','));
            for (int i = 0; i < columns.size(); ++i)
                if (columns.at(i).trimmed().remove(QLatin1Char('"')) == QLatin1String("version"))
                    field = i;
            if (field < 0)
                break;
        } else if (field >= 0 && line.startsWith(QLatin1String("\\."))) {
            break;
        } else if (field >= 0) {
            version = qMax(version, line.split(QLatin1Char('\t')).value(field).trimmed().toInt());
        }
    }
    return version;
}

void restore(const ConnectionSpec &target, const QString &file, const QStringList &dropFirst,
             const CopyProgress &progress)
{
    // pg_restore writes the archive as a script and psql runs it in one transaction, which is
    // committed only once pg_restore has written all of it: a script cut short by an archive
    // that cannot be read to its end is rolled back with the rest, as is one that fails.
    QProcess psql;
    psql.setStandardOutputFile(QProcess::nullDevice());
    start(psql, QStringLiteral("psql"),
          {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--set=ON_ERROR_STOP=1"),
           QStringLiteral("--dbname=") + connInfo(target)});
    QProcess script;
    try {
        start(script, QStringLiteral("pg_restore"),
              {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
               QStringLiteral("--no-privileges"), QStringLiteral("--file=-"), file});
    } catch (const DbError &) {
        psql.kill();
        psql.waitForFinished();
        throw;
    }
    auto stop = [&] {
        // psql ends without a COMMIT: the server rolls the transaction back.
        script.kill();
        psql.kill();
        script.waitForFinished();
        psql.waitForFinished();
    };
    QByteArray begin = "SET client_min_messages TO WARNING;\nBEGIN;\n";
    if (!dropFirst.isEmpty())
        begin += "DROP TABLE IF EXISTS " + dropFirst.join(QStringLiteral(", ")).toUtf8() + " CASCADE;\n";
    psql.write(begin);
    for (;;) {
        script.waitForReadyRead(100);
        psql.write(script.readAllStandardOutput());
        // A few MB at most on the way: psql runs the script as fast as the server takes it.
        while (psql.bytesToWrite() > (4 << 20) && psql.state() == QProcess::Running)
            if (!psql.waitForBytesWritten(100) && progress && !progress(0, 0))
                break;
        if (psql.state() != QProcess::Running)
            break;
        if (script.state() == QProcess::NotRunning && script.bytesAvailable() == 0)
            break;
        if (progress && !progress(0, 0)) {
            stop();
            throw DbError(QStringLiteral("已中止。"));
        }
    }
    if (psql.state() != QProcess::Running) {
        // A statement failed and psql stopped there, before any COMMIT.
        stop();
        fail(QStringLiteral("psql"), psql);
    }
    script.waitForFinished(-1);
    if (failed(script)) {
        stop();
        fail(QStringLiteral("pg_restore"), script);
    }
    psql.write("COMMIT;\n");
    psql.closeWriteChannel();
    psql.waitForFinished(-1);
    if (failed(psql))
        fail(QStringLiteral("psql"), psql);
}

int otherSessions(Database &db)
{
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"))
        .toInt();
}

} // namespace PgArchive
