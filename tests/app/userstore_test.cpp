#include "app/passwords.h"
#include "app/userstore.h"
#include "support/testdb.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

namespace {

// Saves `edited` as `actor` does from a window that read the row just now (a new row when its id
// is 0).
UserRecord saveAs(Database &db, int actor, const UserRecord &edited, const std::optional<QString> &password)
{
    UserStore users(db);
    const UserRecord loaded = edited.id != 0 ? users.byId(edited.id).value_or(UserRecord{}) : UserRecord{};
    return users.save(actor, loaded, edited, password);
}

class UserStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_test = TestDb::make(Engine::SQLite);
        ASSERT_TRUE(m_test);
        users = std::make_unique<UserStore>(m_test->db());
        for (const UserRecord &u : users->all())
            ids[u.name] = u.id;
    }
    QVariant storedPassword(int id)
    {
        return m_test->db().scalar(QStringLiteral("SELECT 密码 FROM usertable WHERE rid = :id"),
                                   {{QStringLiteral("id"), id}});
    }
    std::unique_ptr<TestDb> m_test;
    std::unique_ptr<UserStore> users;
    QMap<QString, int> ids;
};

struct LoginCase
{
    const char *what;
    bool chooseA; // A picked from the drop-down
    const char *name;
    const char *password;
    LoginOutcome outcome;
    const char *account; // who is logged in when accepted
};

class LoginTest : public UserStoreTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(LoginTest, ChecksNameAndPassword)
{
    // B gets a password; A keeps none, as in a new database.
    UserRecord b = *users->byId(ids[QStringLiteral("B")]);
    saveAs(m_test->db(), b.id, b, QStringLiteral("Secret1"));
    const LoginCase c = GetParam();
    const std::optional<int> chosen = c.chooseA ? std::optional<int>(ids[QStringLiteral("A")]) : std::nullopt;
    const LoginResult r =
        checkLogin(*users, chosen, QString::fromUtf8(c.name), QString::fromUtf8(c.password));
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    if (c.outcome == LoginOutcome::Accepted) {
        EXPECT_EQ(r.userId, ids[QString::fromUtf8(c.account)]) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTest,
    ::testing::Values(
        LoginCase{"empty name", true, "", "", LoginOutcome::NoName, ""},
        LoginCase{"A chosen, empty password", true, "A", "", LoginOutcome::Accepted, "A"},
        LoginCase{"name ignores case and blanks", true, " a ", "", LoginOutcome::Accepted, "A"},
        LoginCase{"blanks around an empty password", true, "A", "   ", LoginOutcome::Accepted, "A"},
        LoginCase{"password where none is set", true, "A", "x", LoginOutcome::WrongPassword, ""},
        LoginCase{"typed name differs from the chosen one", true, "B", "Secret1", LoginOutcome::WrongPassword,
                  ""},
        LoginCase{"typed name without a pick", false, "b", " Secret1 ", LoginOutcome::Accepted, "B"},
        LoginCase{"password compares with case", false, "B", "secret1", LoginOutcome::WrongPassword, ""},
        LoginCase{"empty password for a protected account", false, "B", "", LoginOutcome::WrongPassword, ""},
        LoginCase{"unknown name", false, "C", "", LoginOutcome::WrongPassword, ""}));

TEST_F(UserStoreTest, PasswordsAreStoredAsHashesOnly)
{
    const int b = ids[QStringLiteral("B")];
    saveAs(m_test->db(), b, *users->byId(b), QStringLiteral("  Pa55 word "));
    const QString stored = storedPassword(b).toString();
    EXPECT_TRUE(isPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Pa55")));
    EXPECT_TRUE(users->passwordMatches(b, QStringLiteral("Pa55 word")));
    EXPECT_TRUE(users->byId(b)->hasPassword);

    // Saving without touching the password keeps it; an empty one removes it.
    UserRecord renamed = *users->byId(b);
    renamed.job = QStringLiteral("会计");
    const int a = ids[QStringLiteral("A")];
    saveAs(m_test->db(), a, renamed, std::nullopt);
    EXPECT_EQ(users->byId(b)->job, QStringLiteral("会计"));
    EXPECT_EQ(storedPassword(b).toString(), stored);
    saveAs(m_test->db(), a, renamed, QStringLiteral(""));
    EXPECT_TRUE(storedPassword(b).isNull());
    EXPECT_TRUE(users->passwordMatches(b, QString()));
}

TEST_F(UserStoreTest, ReadablePasswordFromAnOldDatabaseIsHashedAtLogin)
{
    const int a = ids[QStringLiteral("A")];
    m_test->db().exec(QStringLiteral("UPDATE usertable SET 密码 = 'old' WHERE rid = :id"),
                      {{QStringLiteral("id"), a}});
    EXPECT_FALSE(users->passwordMatches(a, QStringLiteral("OLD")));
    EXPECT_TRUE(users->passwordMatches(a, QStringLiteral("old")));
    EXPECT_TRUE(isPasswordHash(storedPassword(a).toString()));
    EXPECT_TRUE(users->passwordMatches(a, QStringLiteral("old")));
}

TEST_F(UserStoreTest, AddsFindsAndRemovesAccounts)
{
    UserRecord u;
    u.name = QStringLiteral("王芳");
    u.job = QStringLiteral("出纳");
    u.right = QStringLiteral("财务");
    const int id = saveAs(m_test->db(), ids[QStringLiteral("A")], u, QStringLiteral("1234")).id;
    EXPECT_GT(id, 0);
    EXPECT_EQ(users->rightOf(id), QStringLiteral("财务"));
    ASSERT_TRUE(users->byId(id));
    EXPECT_EQ(users->byId(id)->name, QStringLiteral("王芳"));
    EXPECT_EQ(users->byId(id)->job, QStringLiteral("出纳"));
    EXPECT_EQ(users->all().size(), 3);
    // Only a manager deletes an account, by the right stored when the deletion runs.
    EXPECT_THROW(users->remove(ids[QStringLiteral("B")], id), UserSaveRefused);
    EXPECT_TRUE(users->byId(id));
    users->remove(ids[QStringLiteral("A")], id);
    EXPECT_FALSE(users->byId(id));
    EXPECT_TRUE(users->rightOf(id).isEmpty());
}

// No account may take a name another account already has: two rows the login cannot tell apart
// let one user open the other's account.
class UserNames : public EngineTest
{
protected:
    UserRecord account(const QString &name)
    {
        for (const UserRecord &u : UserStore(db()).all())
            if (u.name == name)
                return u;
        ADD_FAILURE() << "no account " << name.toStdString();
        return {};
    }
    int holdersOf(const QString &name)
    {
        int n = 0;
        for (const UserRecord &u : UserStore(db()).all())
            n += loginNameKey(u.name) == loginNameKey(name);
        return n;
    }
};

TEST_P(UserNames, ANameTakenAsTheLoginComparesItIsRefused)
{
    UserStore users(db());
    const int manager = account(QStringLiteral("A")).id;
    const UserRecord b = account(QStringLiteral("B"));
    for (const char *taken : {"A", "a", " a ", "A\t"}) {
        const QString name = QString::fromUtf8(taken);
        UserRecord renamed = b;
        renamed.name = name;
        try {
            saveAs(db(), b.id, renamed, QStringLiteral("pw"));
            ADD_FAILURE() << "renamed to " << taken;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("“A”"))) << e.message().toStdString();
        }
        UserRecord added;
        added.name = name;
        EXPECT_THROW(saveAs(db(), manager, added, std::nullopt), UserNameTaken) << taken;
    }
    const UserRecord kept = *users.byId(b.id);
    EXPECT_EQ(kept.name, QStringLiteral("B"));
    EXPECT_FALSE(kept.hasPassword);
    EXPECT_EQ(users.all().size(), 2);

    // The own name in another spelling and a free name are no one else's.
    for (const char *free : {" b", "C"}) {
        UserRecord renamed = b;
        renamed.name = QString::fromUtf8(free);
        EXPECT_NO_THROW(saveAs(db(), b.id, renamed, std::nullopt)) << free;
    }
}

TEST_P(UserNames, RowsAlreadySharingANameStillSaveUnderIt)
{
    // An older database may hold two rows of one name; changing a password there is no rename.
    db().exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('b ', '操作')"));
    UserStore users(db());
    const UserRecord b = account(QStringLiteral("B"));
    EXPECT_NO_THROW(saveAs(db(), b.id, b, QStringLiteral("pw")));
    EXPECT_TRUE(users.byId(b.id)->hasPassword);
}

TEST_P(UserNames, HoldAgainstAnotherWorkstationSavingAtTheSameTime)
{
    // This workstation adds "C" and has not committed when another one adds " c".
    const int manager = account(QStringLiteral("A")).id;
    std::atomic<bool> ready{false}, go{false};
    QString outcome;
    std::thread other([&] {
        std::unique_ptr<Database> second = m_test->reopen();
        ready = true;
        while (!go)
            QThread::msleep(5);
        UserRecord added;
        added.name = QStringLiteral(" c");
        try {
            saveAs(*second, manager, added, std::nullopt);
            outcome = QStringLiteral("saved");
        } catch (const DbError &e) {
            outcome = e.message();
        }
    });
    while (!ready)
        QThread::msleep(5);
    {
        Transaction tx(db());
        UserRecord added;
        added.name = QStringLiteral("C");
        saveAs(db(), manager, added, std::nullopt);
        go = true;
        QThread::msleep(500); // the other save is waiting for this transaction now
        tx.commit();
    }
    other.join();
    EXPECT_NE(outcome, QStringLiteral("saved"));
    EXPECT_EQ(holdersOf(QStringLiteral("C")), 1);
}

INSTANTIATE_ENGINES(UserNames);

// Two workstations on one database: this one, where a row is loaded and later saved, and
// another one, where a manager changes the same rows in between. Parameterised by the engine
// and a case of the table.
template <class Case> class UserSaves : public ::testing::TestWithParam<std::tuple<Engine, Case>>
{
protected:
    void SetUp() override
    {
        m_test = TestDb::make(std::get<0>(this->GetParam()));
        if (!m_test)
            GTEST_SKIP() << "PostgreSQL test server not configured (SIGNSHOP_TEST_PG)";
        other = m_test->reopen();
        for (const UserRecord &u : UserStore(db()).all())
            ids[u.name] = u.id;
        a = ids[QStringLiteral("A")];
        b = ids[QStringLiteral("B")];
    }
    const Case &testCase() const { return std::get<1>(this->GetParam()); }
    Database &db() { return m_test->db(); }
    std::optional<UserRecord> row(int id) { return UserStore(db()).byId(id); }
    // A manager's change of a row on the other workstation, of the row as it is stored there.
    void changeElsewhere(int manager, int id, const std::function<void(UserRecord &)> &change)
    {
        UserRecord edited = *UserStore(*other).byId(id);
        change(edited);
        saveAs(*other, manager, edited, std::nullopt);
    }
    int userCount() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt(); }

    std::unique_ptr<TestDb> m_test;
    std::unique_ptr<Database> other;
    QMap<QString, int> ids;
    int a = 0; // the manager of a new database
    int b = 0;
};

// The engine's name and the case's place in its table.
struct CaseName
{
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param> &info) const
    {
        return std::string(std::get<0>(info.param) == Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
               std::to_string(info.index);
    }
};

#define INSTANTIATE_ENGINE_CASES(Suite, ...)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                                 \
                             ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),       \
                                                ::testing::Values(__VA_ARGS__)),                             \
                             CaseName())

// The user's own save (without the right 管理) writes the name and the password only: a user
// the manager demoted must not get the old right back by changing the own password.
struct OwnSaveCase
{
    const char *what;
    const char *rightAtLoad;       // B's right when B's window read the row
    const char *rightSetMeanwhile; // what the manager gives B on the other workstation
    const char *rightInEdit;       // what B's save carries; a window read earlier may carry any
};

void PrintTo(const OwnSaveCase &c, std::ostream *os)
{
    *os << c.what;
}

using OwnSave = UserSaves<OwnSaveCase>;

TEST_P(OwnSave, KeepsTheRightAndJobTheManagerSetMeanwhile)
{
    const OwnSaveCase &c = testCase();
    UserRecord atLoad = *row(b);
    atLoad.right = QString::fromUtf8(c.rightAtLoad);
    saveAs(db(), a, atLoad, std::nullopt);

    const UserRecord loaded = *row(b);
    changeElsewhere(a, b, [&](UserRecord &u) {
        u.right = QString::fromUtf8(c.rightSetMeanwhile);
        u.job = QStringLiteral("仓管");
    });

    UserRecord edited = loaded;
    edited.name = QStringLiteral("小B");
    edited.right = QString::fromUtf8(c.rightInEdit);
    const UserRecord saved = UserStore(db()).save(b, loaded, edited, QStringLiteral("Neu1"));

    const UserRecord stored = *row(b);
    EXPECT_EQ(stored.right, QString::fromUtf8(c.rightSetMeanwhile));
    EXPECT_EQ(stored.job, QStringLiteral("仓管"));
    EXPECT_EQ(stored.name, QStringLiteral("小B"));
    EXPECT_TRUE(UserStore(db()).passwordMatches(b, QStringLiteral("Neu1")));
    // The window shows the row as stored next.
    EXPECT_EQ(saved.right, stored.right);
    EXPECT_EQ(saved.job, stored.job);
    EXPECT_TRUE(saved.hasPassword);
}

INSTANTIATE_ENGINE_CASES(OwnSave, OwnSaveCase{"demoted from finance", "财务", "操作", "财务"},
                         OwnSaveCase{"demoted from manager", "管理", "操作", "管理"},
                         OwnSaveCase{"promoted", "操作", "财务", "操作"},
                         OwnSaveCase{"a demoted manager's window offered another right", "管理", "操作",
                                     "财务"},
                         OwnSaveCase{"an operator's save carries the right 管理", "操作", "操作", "管理"});

// A manager's save writes only the columns the manager changed, and only while the row still
// holds what was loaded: a row changed meanwhile on another workstation is refused whole.
enum class Column
{
    Name,
    Job,
    Right,
};

QString &field(UserRecord &u, Column c)
{
    switch (c) {
    case Column::Name:
        return u.name;
    case Column::Job:
        return u.job;
    case Column::Right:
        break;
    }
    return u.right;
}

QString valueOf(UserRecord u, Column c)
{
    return field(u, c);
}

struct ConflictCase
{
    const char *what;
    std::optional<Column> changedElsewhere; // nullopt: the other workstation deletes B
    const char *valueElsewhere;
    Column changedHere;
    const char *valueHere;
    bool refused;
};

void PrintTo(const ConflictCase &c, std::ostream *os)
{
    *os << c.what;
}

using ManagerSave = UserSaves<ConflictCase>;

TEST_P(ManagerSave, RefusesARowChangedMeanwhile)
{
    const ConflictCase &c = testCase();
    const UserRecord loaded = *row(b);
    if (c.changedElsewhere)
        changeElsewhere(a, b, [&](UserRecord &u) {
            field(u, *c.changedElsewhere) = QString::fromUtf8(c.valueElsewhere);
        });
    else
        UserStore(*other).remove(a, b);
    const std::optional<UserRecord> before = row(b);
    const int count = userCount();

    UserRecord edited = loaded;
    field(edited, c.changedHere) = QString::fromUtf8(c.valueHere);
    if (c.refused) {
        try {
            UserStore(db()).save(a, loaded, edited, QStringLiteral("pw9"));
            ADD_FAILURE() << "saved";
        } catch (const UserChangedMeanwhile &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("这个用户已在其他电脑上")))
                << e.message().toStdString();
        }
        EXPECT_EQ(userCount(), count);
        const std::optional<UserRecord> after = row(b);
        ASSERT_EQ(after.has_value(), before.has_value());
        if (after) {
            EXPECT_EQ(after->name, before->name);
            EXPECT_EQ(after->job, before->job);
            EXPECT_EQ(after->right, before->right);
            EXPECT_FALSE(after->hasPassword);
        }
    } else {
        const UserRecord saved = UserStore(db()).save(a, loaded, edited, QStringLiteral("pw9"));
        UserRecord expected = *before;
        field(expected, c.changedHere) = QString::fromUtf8(c.valueHere);
        const UserRecord after = *row(b);
        for (const Column column : {Column::Name, Column::Job, Column::Right}) {
            EXPECT_EQ(valueOf(after, column), valueOf(expected, column));
            EXPECT_EQ(valueOf(saved, column), valueOf(expected, column));
        }
        EXPECT_TRUE(UserStore(db()).passwordMatches(b, QStringLiteral("pw9")));
    }
}

INSTANTIATE_ENGINE_CASES(
    ManagerSave, ConflictCase{"both change the right", Column::Right, "操作", Column::Right, "财务", true},
    ConflictCase{"both change the job", Column::Job, "仓管", Column::Job, "会计", true},
    ConflictCase{"both rename", Column::Name, "C", Column::Name, "D", true},
    ConflictCase{"deleted meanwhile", std::nullopt, "", Column::Job, "会计", true},
    ConflictCase{"another column changed meanwhile", Column::Right, "操作", Column::Job, "会计", false});

// Whether a save is a manager's is decided by the right stored when it runs, not when the row
// was loaded.
enum class Action
{
    ChangeAnother, // the actor changes the job of the other one of A and B
    Add,
};

struct RightCase
{
    const char *what;
    const char *actor;
    const char *rightSetMeanwhile; // the actor's right, given by the manager C elsewhere
    Action action;
    bool refused;
};

void PrintTo(const RightCase &c, std::ostream *os)
{
    *os << c.what;
}

using RightAtSave = UserSaves<RightCase>;

TEST_P(RightAtSave, IsReadWhenTheSaveRuns)
{
    const RightCase &c = testCase();
    UserRecord manager;
    manager.name = QStringLiteral("C");
    manager.right = QStringLiteral("管理");
    const int cId = saveAs(db(), a, manager, std::nullopt).id;
    const int actor = ids[QString::fromUtf8(c.actor)];
    const int target = actor == a ? b : a;
    const UserRecord loaded = c.action == Action::Add ? UserRecord{} : *row(target);

    changeElsewhere(cId, actor, [&](UserRecord &u) { u.right = QString::fromUtf8(c.rightSetMeanwhile); });
    const int count = userCount();

    UserRecord edited = loaded;
    edited.name = c.action == Action::Add ? QStringLiteral("新人") : loaded.name;
    edited.job = QStringLiteral("会计");
    if (c.refused) {
        try {
            UserStore(db()).save(actor, loaded, edited, std::nullopt);
            ADD_FAILURE() << "saved";
        } catch (const UserSaveRefused &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("您没有权限"))) << e.message().toStdString();
        }
        EXPECT_EQ(userCount(), count);
        if (c.action == Action::ChangeAnother) {
            EXPECT_EQ(row(target)->job, loaded.job);
        }
    } else {
        const UserRecord saved = UserStore(db()).save(actor, loaded, edited, std::nullopt);
        EXPECT_EQ(row(saved.id)->job, QStringLiteral("会计"));
    }
}

INSTANTIATE_ENGINE_CASES(RightAtSave,
                         RightCase{"a manager demoted meanwhile changes another", "A", "操作",
                                   Action::ChangeAnother, true},
                         RightCase{"a manager demoted meanwhile adds", "A", "财务", Action::Add, true},
                         RightCase{"an operator promoted meanwhile changes another", "B", "管理",
                                   Action::ChangeAnother, false},
                         RightCase{"an operator promoted meanwhile adds", "B", "管理", Action::Add, false},
                         RightCase{"an operator adds", "B", "操作", Action::Add, true});

} // namespace
