/*
 * Describes where the database lives, either a SQLite file in a data folder or a PostgreSQL server
 * given as a URL. fromUrl checks the URL and fills a ConnectionSpec only when every part passes;
 * otherwise it returns false with a message. describe turns a spec back into text for display.
 */
#include "db/connectionspec.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

ConnectionSpec ConnectionSpec::sqlite(const QString &dataDir)
{
    ConnectionSpec target;
    target.engine = Engine::SQLite;
    // An absolute path keeps later file checks and messages independent of the working folder.
    target.sqliteFile = QDir(dataDir).absoluteFilePath(databaseFileName());
    return target;
}

bool ConnectionSpec::fromUrl(const QString &text, ConnectionSpec *target, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        *error = QStringLiteral("数据库地址无效：%1\n格式应为 postgresql://用户@主机:端口/数据库名").arg(text);
        return false;
    }
    if (!url.password().isEmpty()) {
        *error = QStringLiteral("数据库地址中不能包含密码。请把密码写入 ~/.pgpass 或环境变量 PGPASSWORD。");
        return false;
    }
    // "/signs" gives "signs"; "/" leaves it empty and "/a/b" contains a slash, and both are
    // refused below.
    const QString db = url.path().mid(1);
    if (url.host().isEmpty() || db.isEmpty() || db.contains(QLatin1Char('/'))) {
        *error = QStringLiteral("数据库地址缺少主机或数据库名：%1").arg(url.toDisplayString(QUrl::RemovePassword));
        return false;
    }
    ConnectionSpec s;
    s.engine = Engine::PostgreSQL;
    s.host = url.host();
    // A URL without a port gets 5432.
    s.port = url.port(5432);
    s.user = url.userName();
    s.dbName = db;
    QStringList opts;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        // Only plain libpq keywords; a value may not smuggle in further options.
        static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
        if (!keyword.match(key).hasMatch() || value.contains(QLatin1Char(';')) || key == QLatin1String("password")) {
            *error = QStringLiteral("数据库地址中的参数无效：%1").arg(key);
            return false;
        }
        opts << key + QLatin1Char('=') + value;
    }
    // "?sslmode=require&connect_timeout=5" becomes "sslmode=require;connect_timeout=5".
    s.options = opts.join(QLatin1Char(';'));
    *target = s;
    return true;
}

QString ConnectionSpec::describe() const
{
    if (engine == Engine::SQLite)
        return QDir::toNativeSeparators(sqliteFile);
    QString who = user.isEmpty() ? QString() : user + QLatin1Char('@');
    return QStringLiteral("postgresql://%1%2:%3/%4").arg(who, host).arg(port).arg(dbName);
}
