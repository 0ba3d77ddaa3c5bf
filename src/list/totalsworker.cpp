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
    void run(TotalsWorker *owner, quint64 number, const ConnectionSpec &target, const Job &job)
    {
        if (number != owner->latest())
            return;
        QVariantList row;
        QString error;
        try {
            if (suspended.load())
                throw DbError(QStringLiteral("数据正在恢复，请稍后再试。"));
            if (!m_db || !(m_target == target)) {
                closeConnection();
                m_db = Database::openReader(target);
                ++connections;
                m_target = target;
            }
            row = job(*m_db);
            if (row.isEmpty())
                error = QStringLiteral("no row");
        } catch (const DbError &e) {
            error = e.message();
            closeConnection();
        }
        emit owner->finished(number, row, error);
    }

    void closeConnection()
    {
        if (m_db)
            --connections;
        m_db.reset();
    }

    ~Reader() override { closeConnection(); }

private:
    std::unique_ptr<Database> m_db;
    ConnectionSpec m_target;
};

TotalsWorker::TotalsWorker() : m_thread(new QThread), m_reader(new Reader)
{
    m_thread->setObjectName(QStringLiteral("list-totals"));
    m_reader->moveToThread(m_thread);
    // The reader (and its connection) goes with the thread, in the thread.
    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread->start();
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
    m_thread->wait();
    delete m_thread;
}

void TotalsWorker::request(quint64 number, const ConnectionSpec &target, const QString &sql, const QVariantMap &params)
{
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
    m_latest.store(number);
    QMetaObject::invokeMethod(
        m_reader, [this, number, target, job] { m_reader->run(this, number, target, job); }, Qt::QueuedConnection);
}

void TotalsWorker::suspendAll()
{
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
