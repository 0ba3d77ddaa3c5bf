/*
 * Provides the database for one test: an SQLite file in a temporary folder, or a newly created,
 * uniquely named database on the PostgreSQL server named by the test-server URL variable. Server
 * administration goes through short-lived Qt connections to the maintenance database given in the
 * URL. make() builds the connection target, opens it with Database::create and reports any failure
 * through gtest. The destructor closes the test's own connection before it drops a PostgreSQL
 * database.
 */
#include "support/testdb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

ConnectionSpec serverSpec()
{
    ConnectionSpec target;
    QString error;
    // An unset or unparsable URL gives a default spec, whose empty host emptyTarget reads as no
    // server configured.
    const QString url = qEnvironmentVariable("SIGNSHOP_TEST_PG");
    if (url.isEmpty() || !ConnectionSpec::fromUrl(url, &target, &error))
        return ConnectionSpec{};
    return target;
}

// Runs one statement on the server's maintenance database.
bool adminExec(const QString &sql, QString *error)
{
    const ConnectionSpec server = serverSpec();
    // A unique connection name keeps this admin connection apart from every other registered Qt
    // connection, so removeDatabase below removes only this one.
    const QString name = QStringLiteral("testadmin-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setDatabaseName(server.dbName);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        // The QSqlDatabase handle goes out of scope at the end of this block, before
        // removeDatabase, so Qt is not removing a connection that is still in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void dropPgDatabase(const QString &name)
{
    QString error;
    // FORCE ends any connections still attached, which would otherwise make the drop fail; a
    // failure only warns, so teardown goes on.
    if (!adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), &error))
        qWarning("could not drop test database %s: %s", qPrintable(name), qPrintable(error));
}

bool TestDb::emptyTarget(Engine engine, ConnectionSpec *target, QString *dropName)
{
    if (engine == Engine::SQLite)
        return false;
    ConnectionSpec server = serverSpec();
    if (server.host.isEmpty()) {
        // When PostgreSQL is required, a missing server is a failure rather than only a nullptr
        // that callers turn into a skip.
        if (!qEnvironmentVariableIsEmpty("SIGNSHOP_REQUIRE_PG"))
            ADD_FAILURE() << "SIGNSHOP_REQUIRE_PG is set but SIGNSHOP_TEST_PG names no server";
        return false;
    }
    static QAtomicInt counter;
    // The process id and a per-process counter keep names distinct across parallel test processes
    // and across tests in one process, e.g. pid 4120 gives t_4120_0, then t_4120_1.
    const QString name = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    QString error;
    // Clears a leftover database of the same name, e.g. from an earlier run that had the same pid;
    // its result is ignored because usually there is nothing to drop.
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name), nullptr);
    // template0 with UTF8 gives an encoding that does not depend on the server's default template.
    if (!adminExec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name), &error)) {
        ADD_FAILURE() << "cannot create test database: " << error.toStdString();
        return false;
    }
    server.dbName = name;
    *target = server;
    *dropName = name;
    return true;
}

std::unique_ptr<TestDb> TestDb::make(Engine engine)
{
    std::unique_ptr<TestDb> t(new TestDb);
    if (engine == Engine::SQLite) {
        t->m_dir = std::make_unique<QTemporaryDir>();
        t->m_target = ConnectionSpec::sqlite(t->m_dir->path());
    } else if (!emptyTarget(engine, &t->m_target, &t->m_pgDatabase)) {
        return nullptr;
    }
    try {
        t->m_db = Database::create(t->m_target);
    } catch (const DbError &e) {
        ADD_FAILURE() << "cannot create test database: " << e.message().toStdString();
        return nullptr;
    }
    return t;
}

TestDb::~TestDb()
{
    // Closes the test's connection before the drop; the SQLite temporary folder goes afterwards,
    // when the members are destroyed.
    m_db.reset();
    if (!m_pgDatabase.isEmpty())
        dropPgDatabase(m_pgDatabase);
}
