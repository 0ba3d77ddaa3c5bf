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

// Runs a tool to its end, reporting that it is still busy; returns its standard output.
QByteArray run(const QString &tool, const QStringList &args, const CopyProgress &progress)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        throw DbError(
            QStringLiteral("找不到 %1。请安装 PostgreSQL 的客户端工具（postgresql-client）。").arg(tool));
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        throw DbError(QStringLiteral("无法启动 %1。").arg(program));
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
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DbError(
            QStringLiteral("%1 失败：%2")
                .arg(tool, errors.isEmpty() ? QStringLiteral("退出码 %1").arg(process.exitCode()) : errors));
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

void restore(const ConnectionSpec &target, const QString &file, const CopyProgress &progress)
{
    run(QStringLiteral("pg_restore"),
        {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"), QStringLiteral("--clean"),
         QStringLiteral("--if-exists"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
         QStringLiteral("--dbname=") + connInfo(target), file},
        progress);
}

int otherSessions(Database &db)
{
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"))
        .toInt();
}

} // namespace PgArchive
