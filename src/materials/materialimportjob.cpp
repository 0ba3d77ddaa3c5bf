/*
 * Runs a material import on a worker thread over its own database connection, sharing the stage,
 * the progress and the cancel flag with the creating thread under one mutex. start() creates the
 * thread once; run() opens the workbook, opens the connection and calls importRows. The progress
 * callback of importRows records progress, answers the cancel flag, and switches the stage to
 * Storing, after which cancel() refuses. The destructor cancels and waits before freeing the
 * thread, so run() never outlives the job.
 */
#include "materials/materialimportjob.h"

#include "db/database.h"
#include "import/workbookreader.h"

#include <QThread>

#include <new>

MaterialImportJob::MaterialImportJob(const ConnectionSpec &target, const QString &path, QObject *parent)
    : QObject(parent), m_target(target), m_path(path)
{
}

MaterialImportJob::~MaterialImportJob()
{
    // A job that was never started has no thread to stop.
    if (!m_thread)
        return;
    cancel();
    m_thread->wait();
    delete m_thread;
}

void MaterialImportJob::start()
{
    // A second start() is ignored.
    if (m_thread)
        return;
    m_thread = QThread::create([this] { run(); });
    connect(m_thread, &QThread::finished, this, &MaterialImportJob::finished);
    m_thread->start();
}

bool MaterialImportJob::cancel()
{
    const QMutexLocker lock(&m_mutex);
    if (m_status.stage == Stage::Storing)
        return false;
    m_cancelled = true;
    return true;
}

MaterialImportJob::Status MaterialImportJob::status() const
{
    const QMutexLocker lock(&m_mutex);
    return m_status;
}

void MaterialImportJob::run()
{
    auto stillWanted = [this] {
        const QMutexLocker lock(&m_mutex);
        return !m_cancelled;
    };
    try {
        WorkbookReader reader(m_path);
        reader.setStillWanted(stillWanted);
        if (!stillWanted() || !reader.open()) {
            // A cancel counts whether the reader noticed it or the flag was set; a cancelled job
            // leaves the error text empty.
            m_result.cancelled = reader.cancelled() || !stillWanted();
            m_result.error = m_result.cancelled ? QString() : reader.error();
            return;
        }
        // The connection is made and ends in this thread, as a connection must.
        const std::unique_ptr<Database> db = Database::open(m_target, Database::PageCheck::Later);
        m_result = MaterialStore(*db).importRows(reader, [this](const MaterialImportProgress &progress) {
            const QMutexLocker lock(&m_mutex);
            m_status.progress = progress;
            if (m_cancelled)
                return false;
            // From here on a cancel comes too late: the materials are stored whole.
            if (progress.storing)
                m_status.stage = Stage::Storing;
            return true;
        });
    } catch (const DbError &e) {
        // The result is reset, so a failure reports no counts or refusals.
        m_result = {};
        m_failure = e.message();
    } catch (const std::bad_alloc &) {
        m_result = {};
        m_failure = QStringLiteral("内存不足，无法导入这个工作簿，没有导入任何物料。请关闭其他程序，"
                                   "或把工作簿分成几个较小的文件后再导入。");
    }
}
