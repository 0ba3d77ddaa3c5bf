/*
 * Reads the command line into AppOptions with QCommandLineParser; the same option set also builds
 * the help text. Without a database URL, the connection is SQLite for the data folder.
 */
#include "app/options.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

// Shared by parseOptions and optionsHelpText, so the help lists the same options that are parsed.
void setup(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("data-dir"), QStringLiteral("数据文件夹（mzbd.mdb、数据备份和报表格式文件所在处），默认为程序所在文件夹。"),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("database"),
                      QStringLiteral("使用 PostgreSQL 数据库：postgresql://用户@主机:端口/数据库名。密码取自 ~/.pgpass 或 PGPASSWORD。"),
                      QStringLiteral("URL")});
    parser.addOption({QStringLiteral("init"), QStringLiteral("建立新数据库后退出；已有数据库时不做任何更改。")});
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明。")});
}

} // namespace

bool parseOptions(const QStringList &args, const QString &programDir, AppOptions *options, QString *error)
{
    QCommandLineParser parser;
    setup(parser);
    if (!parser.parse(args)) {
        *error = parser.errorText();
        return false;
    }
    // Plain words on the line are refused rather than ignored.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("未知的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' ')));
        return false;
    }
    // Built locally and copied out only on success, so *options stays untouched when the URL
    // fails.
    AppOptions o;
    o.help = parser.isSet(QStringLiteral("help"));
    o.init = parser.isSet(QStringLiteral("init"));
    // A relative --data-dir is made absolute against the current directory, not the program's
    // folder.
    o.dataDir = QDir(parser.isSet(QStringLiteral("data-dir")) ? parser.value(QStringLiteral("data-dir")) : programDir)
                    .absolutePath();
    if (parser.isSet(QStringLiteral("database"))) {
        if (!ConnectionSpec::fromUrl(parser.value(QStringLiteral("database")), &o.connection, error))
            return false;
    } else {
        o.connection = ConnectionSpec::sqlite(o.dataDir);
    }
    *options = o;
    return true;
}

QString optionsHelpText()
{
    QCommandLineParser parser;
    setup(parser);
    return parser.helpText();
}
