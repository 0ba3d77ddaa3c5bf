#pragma once

#include <QString>
#include <stdexcept>

// A failed database operation. The message is meant for the user: it names what failed and
// carries the database's own text.
class DbError : public std::runtime_error
{
public:
    enum class Kind
    {
        Failure,
        // The engine gave the transaction up for another one's sake (two workstations waiting
        // for each other's rows, or a change it could not order): the same work may well
        // succeed when run again.
        Conflict,
    };
    explicit DbError(const QString &message, Kind kind = Kind::Failure)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind)
    {
    }
    const QString &message() const { return m_message; }
    bool conflict() const { return m_kind == Kind::Conflict; }

private:
    QString m_message;
    Kind m_kind;
};
