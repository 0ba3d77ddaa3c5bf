#pragma once

#include "app/appcontext.h"
#include "support/scriptedui.h"
#include "support/testdb.h"

#include <QTemporaryDir>

// A window test: a fresh SQLite database, scripted UI services and a context logged in as
// user A with the right the test gives.
class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_test = TestDb::make(engine());
        if (!m_test && engine() == Engine::PostgreSQL)
            GTEST_SKIP() << "PostgreSQL test server not configured (SIGNSHOP_TEST_PG)";
        ASSERT_TRUE(m_test);
        ctx = std::make_unique<AppContext>(db(), ui, m_dir.path(), m_dir.path());
        loginAs(QStringLiteral("A"), QString());
    }

    Database &db() { return m_test->db(); }
    // A test that runs on both engines overrides this (and returns early from SetUp when
    // skipped).
    virtual Engine engine() const { return Engine::SQLite; }

    // Makes `name` the current user with the given right (creating the account if needed).
    int loginAs(const QString &name, const QString &right)
    {
        QVariant id = db().scalar(QStringLiteral("SELECT rid FROM usertable WHERE 用户 = :n"), {{QStringLiteral("n"), name}});
        if (id.isNull())
            id = db().scalar(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES (:n, :r) RETURNING rid"),
                             {{QStringLiteral("n"), name}, {QStringLiteral("r"), right}});
        else
            db().exec(QStringLiteral("UPDATE usertable SET 权限 = :r WHERE rid = :id"),
                      {{QStringLiteral("r"), right}, {QStringLiteral("id"), id}});
        ctx->setCurrentUser(id.toInt(), name);
        return id.toInt();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDb> m_test;
    ScriptedUi ui;
    std::unique_ptr<AppContext> ctx;
};
