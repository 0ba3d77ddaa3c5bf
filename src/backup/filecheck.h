#pragma once

#include "db/connectionspec.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

// SQLite's quick check of every page of the database file, on a thread and a connection of its
// own: reading a large file takes seconds, which the program spends showing the login window
// instead of before it. Starts when made. Destroying it stops a check under way within moments.
// A PostgreSQL server keeps its own pages: there is nothing to check, and it is sound at once.
class FileCheck : public QObject
{
    Q_OBJECT
public:
    enum class Start
    {
        Now,
        // Once release() is called (or the result is asked for): the program releases it when
        // its login window is drawn, so that reading the file does not slow the drawing.
        WhenReleased,
    };
    explicit FileCheck(const ConnectionSpec &target, Start start = Start::Now, QObject *parent = nullptr);
    ~FileCheck() override;
    FileCheck(const FileCheck &) = delete;
    FileCheck &operator=(const FileCheck &) = delete;

    // Lets a check made with Start::WhenReleased begin; nothing for one under way.
    void release();
    bool isFinished() const;
    // Waits for the end of the check if needed (releasing a held one). Empty when the file is sound, else what
    // Database::open says of a damaged file; a file the check cannot even open is damaged.
    QString result() const;

signals:
    // Sent once when the result is in (from the check's thread).
    void finished();

protected:
    // The check to run on the thread: it returns the result and asks `goOn` now and then
    // whether to go on. Tests give one they hold or script.
    using Work = std::function<QString(const std::function<bool()> &goOn)>;
    explicit FileCheck(Work work, QObject *parent = nullptr);

private:
    void start(Work work);
    QString checkPages(const ConnectionSpec &target, const std::function<bool()> &goOn);
    // The checker's connection while it checks, so that a stop can interrupt SQLite inside a
    // single long step, which the progress callback alone does not reach.
    void setConnection(sqlite3 *connection);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_done;
    mutable std::condition_variable m_go;
    mutable bool m_released = true;
    bool m_finished = false;
    QString m_result;
    std::atomic<bool> m_stop{false};
    sqlite3 *m_connection = nullptr;
    std::thread m_thread;
};
