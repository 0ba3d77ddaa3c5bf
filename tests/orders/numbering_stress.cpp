// Saves orders (or, with "purchase", starts purchase documents) in a loop the way the windows
// do, for the test that runs several of these processes against one database at the same time.
#include "orders/numbering.h"
#include "db/database.h"
#include "purchasing/purchasestore.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Accepts exactly three arguments after the program name, or four when the last is purchase.
    // Anything else exits with 2, the same code as an unparsable database URL.
    if (args.size() != 4 && !(args.size() == 5 && args[4] == QLatin1String("purchase"))) {
        std::fprintf(stderr, "usage: numbering_stress --data-dir DIR|--database URL COUNT [purchase]\n");
        return 2;
    }
    ConnectionSpec target;
    QString error;
    if (args[1] == QLatin1String("--database")) {
        if (!ConnectionSpec::fromUrl(args[2], &target, &error))
            return 2;
    } else {
        // Any first argument other than --database is treated as a data directory and opened as
        // SQLite.
        target = ConnectionSpec::sqlite(args[2]);
    }
    // A non-numeric count converts to 0, which runs no iterations.
    const int count = args[3].toInt();
    try {
        auto db = Database::open(target);
        if (args.size() == 5) {
            // Starts count purchase documents under a fixed clock, with the process id as supplier
            // so concurrent runs can be told apart in the data.
            PurchaseStore store(*db, [] { return QDate(2026, 12, 12); });
            PurchaseHeader header;
            header.supplier = QString::number(QCoreApplication::applicationPid());
            for (int i = 0; i < count; ++i)
                store.create(header);
            return 0;
        }
        // The number is proposed before the loop and again after each commit. Each pass confirms
        // it, then inserts a header and one line and advances the counter inside one transaction.
        OrderNumbering numbering(*db, {QStringLiteral("每月从1开始"), {}}, [] { return QDate(2026, 12, 12); });
        QString shown = numbering.ProposeOrderNumber();
        for (int i = 0; i < count; ++i) {
            Transaction t(*db);
            const QString number = numbering.ConfirmOrderNumber(shown);
            db->exec(QStringLiteral("INSERT INTO shd (送货单号, 日期, 客户名称) VALUES (:n, '2026年12月12日', :c)"),
                     {{QStringLiteral("n"), number}, {QStringLiteral("c"), QString::number(QCoreApplication::applicationPid())}});
            db->exec(QStringLiteral("INSERT INTO shdsp (id, 送货单号, 名称) VALUES (1, :n, '门头招牌')"),
                     {{QStringLiteral("n"), number}});
            numbering.AdvanceOrderCounter();
            t.commit();
            shown = numbering.ProposeOrderNumber();
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
