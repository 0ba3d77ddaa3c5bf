#pragma once

#include "db/connectionspec.h"
#include "materials/materialstore.h"

#include <QMutex>
#include <QObject>

class QThread;

// 导入物料 away from the screen's thread: reads the workbook and imports its materials in a
// thread of its own, over a database connection of its own, so that the window stays
// responsive, shows how far the import is, and can cancel it until the materials are being
// stored.
class MaterialImportJob : public QObject
{
    Q_OBJECT

public:
    MaterialImportJob(const ConnectionSpec &target, const QString &path, QObject *parent = nullptr);
    // Cancels the job and waits for its thread.
    ~MaterialImportJob() override;

    void start();
    // From any thread. The job stops at its next step and stores nothing; false when it is
    // storing the materials already, which it then finishes.
    bool cancel();

    enum class Stage
    {
        Reading, // reading and checking the rows
        Storing, // storing the rows that passed, in one short transaction
    };
    struct Status
    {
        Stage stage = Stage::Reading;
        MaterialImportProgress progress;
    };
    Status status() const;

    // Once finished(): what the import did, or why it failed (a database error or too little
    // memory; nothing was stored then).
    const MaterialImportResult &result() const { return m_result; }
    const QString &failure() const { return m_failure; }

signals:
    // In the thread that made the job.
    void finished();

private:
    void run();

    ConnectionSpec m_target;
    QString m_path;
    QThread *m_thread = nullptr;
    mutable QMutex m_mutex;
    Status m_status;
    bool m_cancelled = false;
    MaterialImportResult m_result;
    QString m_failure;
};
