#pragma once

#include "db/dberror.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

struct UserRecord
{
    int id = 0;    // usertable.rid; 0 for a row not stored yet
    QString name;  // 用户
    QString job;   // 职务
    QString right; // 权限: "管理", "财务", "操作" or empty
    bool hasPassword = false;
};

// The accounts in usertable. The stored password never leaves this class.
class UserStore
{
public:
    explicit UserStore(Database &db) : m_db(db) {}

    // In login-list order (by 用户, then 权限).
    QList<UserRecord> all();
    std::optional<UserRecord> byId(int id);
    // The right as stored at this moment; empty when the row is gone.
    QString rightOf(int id);

    // Writes the row `loaded` as the account `actorId` edited it into `edited`. `loaded` is the
    // row as the editor read it (id 0 for a new row). `password`: nullopt keeps the stored one,
    // an empty text removes it, any other text is stored hashed.
    //
    // The actor's right is read inside the saving transaction. With the right 管理 the save adds
    // a row or changes any; without it, it changes only the actor's own row and there only 用户
    // and the password: 职务 and 权限 stay as stored, whatever `edited` holds.
    //
    // Only the columns that differ from `loaded` are written, and only while the row still holds
    // their loaded values, so a save never undoes what another workstation changed meanwhile.
    // Refused, with nothing written: a name another account already has (UserNameTaken), a row
    // changed or deleted since it was loaded (UserChangedMeanwhile), a row the actor may not
    // add or change (UserSaveRefused). Returns the row as stored now.
    UserRecord save(int actorId, const UserRecord &loaded, const UserRecord &edited,
                    const std::optional<QString> &password);
    // Deletes a row when `actorId` has the right 管理 at this moment (else UserSaveRefused); a row
    // gone already is no error.
    void remove(int actorId, int id);

    bool passwordMatches(int id, const QString &typed);
    // Whether any account has the right 管理 (someone can give rights).
    bool hasManager();
    void makeManager(int id);
    // The manager of a new database, A, still without a password.
    bool firstManagerWithoutPassword();

    // The names an account can be given: the staff register's (ygzl) 员工姓名, each once, in
    // order, without empty ones.
    QStringList staffNames();

private:
    // Inside the saving transaction, so that two workstations cannot both take one name.
    void refuseTakenName(const UserRecord &user);

    Database &m_db;
};

// A save the store refused; nothing was written. The message is for the user.
class UserSaveRefused : public DbError
{
public:
    using DbError::DbError;
};

// A save refused because the name is another account's: the login could not tell the two apart.
class UserNameTaken : public UserSaveRefused
{
public:
    using UserSaveRefused::UserSaveRefused;
};

// A save refused because another workstation changed or deleted the row since it was loaded.
class UserChangedMeanwhile : public UserSaveRefused
{
public:
    using UserSaveRefused::UserSaveRefused;
};

enum class LoginOutcome
{
    NoName,        // "请先选择或者输入用户ID!"
    WrongPassword, // "密码不正确,请重新输入!"
    Accepted,
};

struct LoginResult
{
    LoginOutcome outcome;
    int userId = 0;
};

// A user name as the login compares it: without surrounding blanks and case.
QString loginNameKey(const QString &name);

// The login check. `chosenId` is the account picked from the drop-down, if any; it must carry
// the typed name. Without a pick the typed name is looked up. Names compare trimmed and without
// regard to case; passwords trimmed, with case.
LoginResult checkLogin(UserStore &users, std::optional<int> chosenId, const QString &typedName,
                       const QString &typedPassword);
