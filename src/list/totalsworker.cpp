/*
 * Runs numbered queries on a thread owned by each worker, through a Reader object that lives in
 * that thread and holds the worker's connection. request() and requestRows() record the number as
 * the latest and queue a call to Reader::run. That call skips stale numbers, opens or reopens the
 * connection when the target changes, runs the job and emits the answer signal. A registry shared
 * by the whole process and a suspended flag let suspendAll() close every worker's connection,
 * while a counter tracks how many connections are open.
 */
#include "list/totalsworker.h"

#include "db/database.h"

#include <QMutex>
#include <QSqlRecord>
#include <QThread>

namespace {

QMutex registryLock;
QList<TotalsWorker *> registry;
std::atomic<bool> suspended{false};
std::atomic<int> connections{0};

} // namespace

// Lives in the worker thread, where its connection was made and is closed.
class TotalsWorker::Reader : public QObject
{
public:
    using RowsJob = std::function<QList<QVariantList>(Database &)>;
    // One of the two: `job` answers with finished(), `rowsJob` with rowsFinished().
    void run(TotalsWorker *owner, quint64 number, const ConnectionSpec &target, const Job &job, const RowsJob &rowsJob)
    {
        // A number is stale once a newer request has been made, or once the destructor has set the
        // latest number to 0.
        if (number != owner->latest())
            return;
        QVariantList row;
        QList<QVariantList> rows;
        QString error;
        try {
            if (suspended.load())
                throw DbError(QStringLiteral("数据正在恢复，请稍后再试。"));
            // The connection is reused across requests to the same target; a different
            // ConnectionSpec closes the old connection first.
            if (!m_db || !(m_target == target)) {
                closeConnection();
                m_db = m_access == Access::Write ? Database::open(target, Database::PageCheck::Later)
                                                 : Database::openReader(target);
                ++connections;
                m_target = target;
            }
            if (rowsJob) {
                rows = rowsJob(*m_db);
            } else {
                row = job(*m_db);
                // An empty row is reported as an error, so each finished() carries either a row or
                // an error text.
                if (row.isEmpty())
                    error = QStringLiteral("no row");
            }
        } catch (const DbError &e) {
            error = e.message();
            // The connection is dropped after a failure, and the next request opens a new one.
            closeConnection();
        }
        if (rowsJob)
            emit owner->rowsFinished(number, rows, error);
        else
            emit owner->finished(number, row, error);
    }

    void closeConnection()
    {
        // The counter drops only when a connection is really held, so closing twice does not count
        // twice.
        if (m_db)
            --connections;
        m_db.reset();
    }

    ~Reader() override { closeConnection(); }

    Access m_access = Access::Read;

private:
    std::unique_ptr<Database> m_db;
    ConnectionSpec m_target;
};

TotalsWorker::TotalsWorker(Access access) : m_thread(new QThread), m_reader(new Reader)
{
    m_reader->m_access = access;
    m_thread->setObjectName(QStringLiteral("list-totals"));
    m_reader->moveToThread(m_thread);
    // The reader (and its connection) goes with the thread, in the thread.
    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread->start();
    // The worker joins the registry only after its thread has started, so suspendAll() reaches
    // readers that can answer.
    QMutexLocker lock(&registryLock);
    registry << this;
}

TotalsWorker::~TotalsWorker()
{
    {
        QMutexLocker lock(&registryLock);
        registry.removeOne(this);
    }
    // A count under way finishes first; its answer goes nowhere.
    m_latest.store(0);
    m_thread->quit();
    // This blocks until a run already under way has returned and the reader has been deleted in
    // its thread.
    m_thread->wait();
    delete m_thread;
}

void TotalsWorker::request(quint64 number, const ConnectionSpec &target, const QString &sql, const QVariantMap &params)
{
    // Turns the SQL into a Job that keeps the first row, every column of it. No row gives an empty
    // list, which run() reports as an error.
    request(number, target, [sql, params](Database &db) {
        SqlQuery q(db, sql);
        q.bind(params).exec();
        QVariantList row;
        if (q.next())
            for (int i = 0; i < q.raw().record().count(); ++i)
                row << q.value(i);
        return row;
    });
}

void TotalsWorker::request(quint64 number, const ConnectionSpec &target, const Job &job)
{
    // The number is set before queuing, so requests already waiting in the queue are skipped when
    // their turn comes.
    m_latest.store(number);
    QMetaObject::invokeMethod(
        m_reader, [this, number, target, job] { m_reader->run(this, number, target, job, {}); }, Qt::QueuedConnection);
}

void TotalsWorker::requestRows(quint64 number, const ConnectionSpec &target, const QString &sql,
                               const QVariantMap &params)
{
    m_latest.store(number);
    const Reader::RowsJob rowsJob = [sql, params](Database &db) {
        SqlQuery q(db, sql);
        q.bind(params).exec();
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.raw().record().count(); ++i)
                r << q.value(i);
            rows << r;
        }
        return rows;
    };
    QMetaObject::invokeMethod(
        m_reader, [this, number, target, rowsJob] { m_reader->run(this, number, target, {}, rowsJob); },
        Qt::QueuedConnection);
}

void TotalsWorker::suspendAll()
{
    // The flag is set first, so requests handled after this fail instead of reconnecting.
    suspended.store(true);
    QMutexLocker lock(&registryLock);
    for (TotalsWorker *worker : std::as_const(registry)) {
        Reader *reader = worker->m_reader;
        // In the reader's thread, after a count under way: the connection belongs to it.
        QMetaObject::invokeMethod(reader, [reader] { reader->closeConnection(); }, Qt::BlockingQueuedConnection);
    }
}

void TotalsWorker::resumeAll()
{
    suspended.store(false);
}

int TotalsWorker::openConnections()
{
    return connections.load();
}
