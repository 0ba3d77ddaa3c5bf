#pragma once

#include "db/database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A fresh database for one test: an SQLite file in a temporary folder, or a new database on
// the test PostgreSQL server named by SIGNSHOP_TEST_PG (postgresql://user@host:port/postgres).
// Without that variable PostgreSQL cases are skipped, unless SIGNSHOP_REQUIRE_PG is set, when
// they fail: CI must never pass with them skipped.
class TestDb
{
public:
    ~TestDb();
    // Returns nullptr and records a skip or failure when the engine is not available.
    static std::unique_ptr<TestDb> make(Engine engine);
    // A connection target for an empty database that does not exist yet as ours.
    static bool emptyTarget(Engine engine, ConnectionSpec *target, QString *dropName);

    Database &db() { return *m_db; }
    const ConnectionSpec &target() const { return m_target; }
    // Opens a second, independent connection to the same database.
    std::unique_ptr<Database> reopen() const { return Database::open(m_target); }

private:
    TestDb() = default;
    std::unique_ptr<QTemporaryDir> m_dir;
    ConnectionSpec m_target;
    QString m_pgDatabase;
    std::unique_ptr<Database> m_db;
};

// Helper for tests parameterised over both engines.
class EngineTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        m_test = TestDb::make(GetParam());
        if (!m_test)
            GTEST_SKIP() << "PostgreSQL test server not configured (SIGNSHOP_TEST_PG)";
    }
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDb> m_test;
};

std::string engineName(const ::testing::TestParamInfo<Engine> &info);

#define INSTANTIATE_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName)

// Drops a PostgreSQL database made by emptyTarget().
void dropPgDatabase(const QString &name);
