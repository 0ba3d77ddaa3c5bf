// signshop-gendata: builds a new database full of invented business, for trying the program
// out and for measuring it on realistic volumes.

#include "generator.h"

#include "db/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

void print(FILE *to, const QString &text)
{
    // Writes to the stream given and flushes, so progress lines show up as they are printed.
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
    std::fflush(to);
}

bool positive(const QString &text, qint64 min, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= min;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("为岚峤广告招牌制作管理软件生成一个装满测试数据的新数据库。"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("SQLite 数据文件夹（将建立 mzbd.mdb）"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("PostgreSQL 数据库，postgresql://用户@主机:端口/数据库名"),
                                      QStringLiteral("URL"));
    const QCommandLineOption customers(QStringLiteral("customers"), QStringLiteral("客户数（默认 2000）"),
                                       QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption orders(QStringLiteral("orders"), QStringLiteral("订单数（默认 20000）"), QStringLiteral("M"),
                                    QStringLiteral("20000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("随机种子（默认 1），同一种子生成同样的数据"),
                                  QStringLiteral("S"), QStringLiteral("1"));
    parser.addOptions({dataDir, database, customers, orders, seed});
    parser.process(app);

    if (parser.isSet(dataDir) == parser.isSet(database)) {
        print(stderr, QStringLiteral("请指定 --data-dir DIR 或 --database URL 之一。"));
        return 2;
    }
    GeneratorOptions options;
    qint64 n = 0, m = 0, s = 0;
    // The upper bounds keep both counts within int for the casts below: 1 to 10,000,000 customers
    // and 0 to 100,000,000 orders. The seed only has to be at least 0.
    if (!positive(parser.value(customers), 1, &n) || n > 10'000'000 || !positive(parser.value(orders), 0, &m)
        || m > 100'000'000 || !positive(parser.value(seed), 0, &s)) {
        print(stderr, QStringLiteral("客户数须为正整数，订单数和种子须为非负整数。"));
        return 2;
    }
    options.customers = int(n);
    options.orders = int(m);
    options.seed = std::uint64_t(s);

    ConnectionSpec target;
    if (parser.isSet(dataDir)) {
        target = ConnectionSpec::sqlite(parser.value(dataDir));
    } else {
        QString error;
        if (!ConnectionSpec::fromUrl(parser.value(database), &target, &error)) {
            print(stderr, error);
            return 2;
        }
    }

    QElapsedTimer clock;
    clock.start();
    // Seconds with one decimal since the clock started; 2345 ms gives "2.3 秒".
    auto elapsed = [&] { return QStringLiteral("%1 秒").arg(clock.elapsed() / 1000.0, 0, 'f', 1); };
    // Each progress message from the generator is printed with the elapsed time in front.
    options.progress = [&](const QString &text) { print(stdout, QStringLiteral("[%1] %2").arg(elapsed(), text)); };

    GeneratorResult result;
    try {
        // Making the database and filling it share one try, so a DbError from either prints its
        // message and ends the run with code 1.
        std::unique_ptr<Database> db = Database::create(target);
        print(stdout, QStringLiteral("已建立新数据库：%1（客户 %2，订单 %3，种子 %4）")
                          .arg(target.describe())
                          .arg(options.customers)
                          .arg(options.orders)
                          .arg(options.seed));
        result = generateData(*db, options);
    } catch (const DbError &e) {
        print(stderr, e.message());
        return 1;
    }

    for (const auto &[table, rows] : result.rows)
        print(stdout, QStringLiteral("  %1: %2 行").arg(table, -8).arg(rows));
    QString summary = QStringLiteral("完成，用时 %1").arg(elapsed());
    if (target.engine == Engine::SQLite)
        summary += QStringLiteral("，文件大小 %1 MB").arg(QFileInfo(target.sqliteFile).size() / 1048576.0, 0, 'f', 1);
    print(stdout, summary);
    return 0;
}
