/*
 * Turns a name into the upper-case initials of its pinyin. Each Chinese character is
 * transliterated on its own by an ICU Han-to-Latin, then Latin-to-ASCII transliterator and
 * contributes the first Latin letter of the result. ASCII letters and digits pass through
 * upper-cased, and every other character is dropped. The transliterator is built lazily, once per
 * thread, and reused.
 */
#include "materials/pinyin.h"

#include <QList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

icu::Transliterator *hanToLatin()
{
    // Made once per thread: building the rules costs milliseconds, a name microseconds.
    thread_local std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        // A failed build leaves a null pointer, and the lambda never runs again on this thread, so
        // every later call on it skips Chinese characters instead of guessing.
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return t.get();
}

bool isHan(char32_t c)
{
    // These are the CJK Unified Ideographs, their Extension A, the supplementary-plane extensions
    // through the compatibility supplement, and the CJK Compatibility Ideographs.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2FA1F)
        || (c >= 0xF900 && c <= 0xFAFF);
}

} // namespace

QString pinyinInitials(const QString &name)
{
    QString initials;
    icu::Transliterator *t = hanToLatin();
    // UCS-4 keeps a supplementary-plane ideograph as one code point instead of two surrogate
    // halves that isHan would miss.
    for (const uint code : name.toUcs4()) {
        const char32_t c = code;
        if (isHan(c)) {
            if (!t)
                continue;
            // One character at a time, so every syllable gives exactly one initial.
            icu::UnicodeString s(static_cast<UChar32>(c));
            t->transliterate(s);
            // The first ASCII letter of the syllable becomes the initial: 灯 gives "deng", so 'D'.
            for (int i = 0; i < s.length(); ++i) {
                const UChar ch = s.charAt(i);
                if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')) {
                    initials += QChar(ch).toUpper();
                    break;
                }
            }
        } else if (c < 0x80 && QChar(char16_t(c)).isLetterOrNumber()) {
            initials += QChar(char16_t(c)).toUpper();
        }
    }
    return initials;
}
