/*
 * Hashes passwords into libsodium's Argon2 string format. It checks typed entries against stored
 * values, which may be hashes, plain text or empty.
 */
#include "app/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void ensureSodium()
{
    // The static starts libsodium once. sodium_init returns 1 when libsodium is already started,
    // so only a negative result fails.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Each call salts anew, so one password gives a different string each time; verifying still
    // works.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool passwordMatches(const QVariant &stored, const QString &typed)
{
    // Blanks around both the entry and the stored value are dropped before any comparison.
    const QString entry = typed.trimmed();
    const QString value = stored.isNull() ? QString() : stored.toString().trimmed();
    if (value.isEmpty())
        return entry.isEmpty();
    if (!isPasswordHash(value))
        return value == entry;
    ensureSodium();
    const QByteArray hash = value.toLatin1();
    const QByteArray utf8 = entry.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}
