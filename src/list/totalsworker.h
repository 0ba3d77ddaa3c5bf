#pragma once

#include "db/connectionspec.h"

#include <QObject>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class Database;
class QThread;

// Counts and sums a long list in a thread of its own, over its own read-only connection, so
// that the list shows its first rows at once and typing into a search box never waits for
// the count. Requests are numbered; one that is no longer the latest when its turn comes is
// skipped, and the grid ignores an answer that arrives for an older list.
class TotalsWorker : public QObject
{
    Q_OBJECT

public:
    // A worker reads; one made to write (a store's bookkeeping kept up behind a window) gets a
    // connection that may write, and its jobs run their own transactions.
    enum class Access
    {
        Read,
        Write,
    };
    explicit TotalsWorker(Access access = Access::Read);
    ~TotalsWorker() override;

    // Queues a request; finished() answers it (in the thread that made the worker).
    void request(quint64 number, const ConnectionSpec &target, const QString &sql, const QVariantMap &params);
    // Any reading, run on the worker's connection: its row (empty: none) is the answer. It
    // runs in the worker's thread, so it touches nothing but the connection it is given.
    using Job = std::function<QVariantList(Database &)>;
    void request(quint64 number, const ConnectionSpec &target, const Job &job);
    // Queues a request for every row of a statement (a chart's totals); rowsFinished() answers it.
    void requestRows(quint64 number, const ConnectionSpec &target, const QString &sql, const QVariantMap &params);
    // Newer requests make this one stale.
    quint64 latest() const { return m_latest.load(); }

    // While a restore replaces the database no worker may hold it open: suspendAll() returns
    // once every worker's connection is closed, and until resumeAll() requests are answered
    // with an error instead of connecting.
    static void suspendAll();
    static void resumeAll();
    // Workers that hold a connection now (tests).
    static int openConnections();

signals:
    // The statement's row, or the reason it could not be read (then `row` is empty).
    void finished(quint64 number, const QVariantList &row, const QString &error);
    // Every row of the statement, or the reason it could not be read (then `rows` is empty).
    void rowsFinished(quint64 number, const QList<QVariantList> &rows, const QString &error);

private:
    class Reader;
    QThread *m_thread;
    Reader *m_reader;
    std::atomic<quint64> m_latest{0};
};
