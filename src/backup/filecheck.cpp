/*
 * Runs one check on a thread of its own, which waits under the mutex until it is released or
 * stopped, then stores its result and sets m_finished before signalling m_done and emitting
 * finished(). The SQLite constructor releases at once only for Start::Now, and result() also
 * releases before it waits. The destructor sets m_stop, then keeps interrupting the connection the
 * check has published until the thread reports it finished, and joins it.
 */
#include "backup/filecheck.h"

#include "backup/sqlitefile.h"
#include "db/database.h"
#include "db/dberror.h"

#include <sqlite3.h>

#include <chrono>

FileCheck::FileCheck(const ConnectionSpec &target, Start when, QObject *parent) : QObject(parent)
{
    // For PostgreSQL no thread starts: m_finished is already true, so result() returns the empty
    // text at once.
    if (target.engine != Engine::SQLite) {
        m_finished = true;
        return;
    }
    m_released = when == Start::Now;
    start([this, target](const std::function<bool()> &goOn) { return checkPages(target, goOn); });
}

FileCheck::FileCheck(Work work, QObject *parent) : QObject(parent)
{
    start(std::move(work));
}

FileCheck::~FileCheck()
{
    // No thread was started (PostgreSQL), so there is nothing to stop or join.
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_go.notify_all();
        // SQLite forgets an interrupt that comes before its statement starts: repeat it until
        // the check has ended.
        while (!m_finished) {
            if (m_connection)
                sqlite3_interrupt(m_connection);
            m_done.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    m_thread.join();
}

void FileCheck::start(Work work)
{
    m_thread = std::thread([this, work = std::move(work)] {
        {
            std::unique_lock lock(m_mutex);
            m_go.wait(lock, [this] { return m_released || m_stop; });
        }
        QString result;
        try {
            // goOn reads the atomic m_stop without the mutex, so the work sees a stop set by the
            // destructor the next time it asks.
            result = work([this] { return !m_stop; });
        } catch (...) {
            // Nothing may leave the thread, and a check that broke off proved nothing.
            result = QStringLiteral("检查数据库文件时出错，请重新启动本软件。");
        }
        {
            std::lock_guard lock(m_mutex);
            m_result = result;
            m_finished = true;
        }
        m_done.notify_all();
        emit finished();
    });
}

QString FileCheck::checkPages(const ConnectionSpec &target, const std::function<bool()> &goOn)
{
    try {
        SqliteFile file(target.sqliteFile, SqliteFile::Mode::ReadOnly);
        setConnection(file.handle());
        struct Forget
        {
            FileCheck *check;
            ~Forget() { check->setConnection(nullptr); }
        } forget{this};
        // Stopped before the check began: an empty result, which is not a finding.
        if (!goOn())
            return {};
        const QString findings = file.check(false, [&](qint64, qint64) { return goOn(); });
        if (findings.isEmpty() || !goOn())
            return {};
    } catch (const DbError &) {
        // Not opened, or stopped (which is no finding).
        if (!goOn())
            return {};
    }
    // Reached when the check found problems, or when the file could not be opened and no stop was
    // asked for.
    return Database::damagedMessage(target);
}

void FileCheck::setConnection(sqlite3 *connection)
{
    std::lock_guard lock(m_mutex);
    m_connection = connection;
}

bool FileCheck::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

void FileCheck::release()
{
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_go.notify_all();
}

QString FileCheck::result() const
{
    std::unique_lock lock(m_mutex);
    // Releasing here means a held check that is asked for its result before release() still runs,
    // so this wait ends.
    m_released = true;
    m_go.notify_all();
    m_done.wait(lock, [this] { return m_finished; });
    return m_result;
}
