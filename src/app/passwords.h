#pragma once

#include <QString>
#include <QVariant>

// Passwords are kept as Argon2id hash strings, never in the clear.
QString hashPassword(const QString &password);
bool isPasswordHash(const QString &stored);
// Whether a typed password (surrounding blanks ignored) opens an account whose stored value is
// `stored`. A Null or empty stored value means "no password" and matches only an empty entry.
// A stored value that is not a hash (an account carried over from an old database) is compared
// as text.
bool passwordMatches(const QVariant &stored, const QString &typed);
