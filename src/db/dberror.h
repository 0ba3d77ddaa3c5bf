#pragma once

#include <QString>
#include <stdexcept>

// A failed database operation. The message is meant for the user: it names what failed and
// carries the database's own text.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
