#include "data/unit_search.h"

#include "data/unit_filter.h"

#include <QStringView>

#include <algorithm>
#include <cassert>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qen {

namespace {

// Between the columns of a row, so a text without it matches within one column only.
constexpr char16_t kBetweenColumns = u'\0';
// Answers kept at most, however the text was typed or pasted.
constexpr size_t kKeptAnswers = 64;

void appendFolded(std::vector<char16_t>& out, QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) { // most of a Vietnamese name: no table needed
            out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            code = QChar::surrogateToUcs4(c, p[++i]);
        const char32_t f = QChar::toCaseFolded(code);
        if (QChar::requiresSurrogates(f)) {
            out.push_back(QChar::highSurrogate(f));
            out.push_back(QChar::lowSurrogate(f));
        } else {
            out.push_back(static_cast<char16_t>(f));
        }
    }
}

// TT's display text, written straight into the folded texts (digits need no folding).
void appendDecimal(std::vector<char16_t>& out, qint64 value)
{
    char16_t digits[24];
    int n = 0;
    // Negated digit by digit, so the smallest qint64 needs no special case.
    const bool negative = value < 0;
    do {
        const int digit = static_cast<int>(value % 10);
        digits[n++] = static_cast<char16_t>(u'0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative)
        out.push_back(u'-');
    while (n > 0)
        out.push_back(digits[--n]);
}

// Folded in the rule's one form, NFC: a name or a text typed with combining
// marks is its precomposed twin. A text already in NFC (nearly every one)
// comes back shared, after a quick check, so a row costs no copy for it.
void appendFoldedNfc(std::vector<char16_t>& out, const QString& text)
{
    appendFolded(out, text.normalized(QString::NormalizationForm_C));
}

void appendDisplayText(std::vector<char16_t>& out, int field, const QVariant& value)
{
    if (field == UnitFields::TT && value.isValid())
        appendDecimal(out, value.toLongLong());
    else if (value.typeId() == QMetaType::QString) // a name: no copy of it
        appendFoldedNfc(out, *static_cast<const QString*>(value.constData()));
    else
        appendFoldedNfc(out, unitDisplayText(field, value));
}

QString folded(const QString& text)
{
    std::vector<char16_t> out;
    out.reserve(static_cast<size_t>(text.size()));
    appendFoldedNfc(out, text);
    return QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(out.size()));
}

// Whether `text` holds `needle` (m > 0) as it is: both folded already. The
// texts are a row's few columns, so a plain scan that tests eight places at
// a time for the needle's first two characters beats the library's
// search, which hashes every character of the text.
bool containsText(const char16_t* text, size_t length, const char16_t* needle, size_t m)
{
    if (m > length)
        return false;
    const size_t last = length - m; // the last place the needle can start
    const char16_t second = m > 1 ? needle[1] : 0;
    const size_t restBytes = m > 2 ? (m - 2) * sizeof(char16_t) : 0;
    const auto at = [&](size_t i) { // the rest of the needle, the first character matching
        return m == 1 || (text[i + 1] == second && (m == 2 || std::memcmp(text + i + 2, needle + 2, restBytes) == 0));
    };
    size_t i = 0;
#ifdef __SSE2__
    // Eight starting places at once, all of them at most `last`.
    const __m128i first = _mm_set1_epi16(static_cast<short>(needle[0]));
    const __m128i next = _mm_set1_epi16(static_cast<short>(second));
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hit = _mm_cmpeq_epi16(here, first);
        if (m > 1) {
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
            hit = _mm_and_si128(hit, _mm_cmpeq_epi16(after, next));
        }
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1) {
            const size_t place = i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
            mask &= mask - 1; // two bits a character
            if (at(place))
                return true;
        }
    }
#endif
    for (; i <= last; ++i) {
        if (text[i] == needle[0] && at(i))
            return true;
    }
    return false;
}

} // namespace

bool UnitSearch::answers(const QString& text)
{
    // A surrogate in the text: the rule compares a lone one unit by unit,
    // where the folded texts hold whole pairs folded.
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.unicode() == kBetweenColumns || c.isSurrogate(); });
}

void UnitSearch::clear()
{
    texts_.clear();
    spans_.clear();
    answers_.clear();
}

void UnitSearch::reserve(const UnitRows& rows)
{
    // As fold() writes them, a character for a character; a text its
    // folding lengthens only makes the room grow once.
    constexpr size_t kOtherValue = 24; // a value of another type than the field's own
    const auto decimalLength = [](qint64 v) {
        size_t n = v < 0 ? 2 : 1; // the sign, the last digit
        for (; v <= -10 || v >= 10; v /= 10)
            ++n;
        return n;
    };
    size_t chars = 0;
    for (const std::unique_ptr<UnitRow>& row : rows) {
        for (int f = 0; f < UnitFields::kFieldCount; ++f) {
            if (!UnitFields::fieldVisible(f))
                continue;
            const QVariant& value = row->values[f];
            if (value.typeId() == QMetaType::QString)
                chars += 1 + static_cast<size_t>(static_cast<const QString*>(value.constData())->size());
            else if (f == UnitFields::TT && value.typeId() == QMetaType::LongLong)
                chars += 1 + decimalLength(value.toLongLong());
            else
                chars += 1 + kOtherValue;
        }
    }
    spans_.reserve(spans_.size() + rows.size());
    texts_.reserve(texts_.size() + chars);
}

UnitSearch::Span UnitSearch::fold(const UnitRow& row)
{
    Span span{texts_.size(), 0};
    for (int f = 0; f < UnitFields::kFieldCount; ++f) {
        if (!UnitFields::fieldVisible(f))
            continue;
        if (texts_.size() > span.offset)
            texts_.push_back(kBetweenColumns);
        appendDisplayText(texts_, f, row.values[f]);
    }
    span.length = static_cast<uint32_t>(texts_.size() - span.offset);
    return span;
}

void UnitSearch::append(const UnitRow& row)
{
    spans_.push_back(fold(row));
    answers_.clear();
}

void UnitSearch::insert(size_t at, const UnitRow& row)
{
    assert(at <= spans_.size());
    spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(at), fold(row));
    answers_.clear();
}

void UnitSearch::replace(size_t at, const UnitRow& row)
{
    // The old text stays unused until the list is filled again.
    spans_[at] = fold(row);
    answers_.clear();
}

void UnitSearch::erase(const std::vector<char>& drop)
{
    assert(drop.size() == spans_.size());
    size_t kept = 0;
    for (size_t i = 0; i < spans_.size(); ++i) {
        if (!drop[i])
            spans_[kept++] = spans_[i];
    }
    spans_.resize(kept);
    answers_.clear();
}

const UnitSearch::Answer* UnitSearch::narrowest(const QString& folded) const
{
    const Answer* best = nullptr;
    for (const Answer& a : answers_) {
        if ((!best || a.folded.size() > best->folded.size()) && folded.contains(a.folded))
            best = &a;
    }
    return best;
}

std::vector<uint32_t> UnitSearch::scan(const QString& needle, const std::vector<uint32_t>* among) const
{
    const char16_t* n = reinterpret_cast<const char16_t*>(needle.utf16());
    const size_t m = static_cast<size_t>(needle.size());
    const auto passes = [&](uint32_t row) {
        const Span& s = spans_[row];
        return containsText(texts_.data() + s.offset, s.length, n, m);
    };
    std::vector<uint32_t> rows;
    if (among) {
        for (uint32_t row : *among) {
            if (passes(row))
                rows.push_back(row);
        }
    } else {
        for (uint32_t row = 0; row < spans_.size(); ++row) {
            if (passes(row))
                rows.push_back(row);
        }
    }
    return rows;
}

const std::vector<uint32_t>& UnitSearch::matches(const QString& text)
{
    assert(!text.isEmpty() && answers(text));
    const QString needle = folded(text);
    const Answer* base = narrowest(needle);
    if (!base || base->folded != needle) {
        Answer fresh{needle, scan(needle, base ? &base->rows : nullptr)};
        answers_.push_back(std::move(fresh));
    } else {
        // Asked again: it goes last, as the newest.
        std::rotate(answers_.begin() + (base - answers_.data()), answers_.begin() + (base - answers_.data()) + 1,
                    answers_.end());
    }
    // Only the texts this one contains can narrow what comes next, or answer a delete.
    answers_.erase(std::remove_if(answers_.begin(), answers_.end() - 1,
                                  [&](const Answer& a) { return !needle.contains(a.folded); }),
                   answers_.end() - 1);
    if (answers_.size() > kKeptAnswers)
        answers_.erase(answers_.begin());
    return answers_.back().rows;
}

} // namespace qen
