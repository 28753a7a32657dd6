// The search text's rule as the folded texts answer it, against the rule
// itself (unitRowPasses: Qt's case-insensitive search in each column's
// display text, both in NFC) on a table of cases, on every code point, on random rows and
// texts, and while the operator types on and deletes back.

#include "data/unit_filter.h"
#include "data/unit_row_list.h"
#include "data/unit_search.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace qen;
using F = UnitFields;

namespace {

UnitRow row(qint64 tt, const QString& ten1, const QString& ten2 = {})
{
    UnitRow r;
    r.values[F::TT] = QVariant::fromValue(tt);
    r.values[F::TEN_CQ1] = ten1;
    if (!ten2.isNull())
        r.values[F::TEN_CQ2] = ten2;
    return r;
}

std::vector<uint32_t> byTheRule(const std::vector<UnitRow>& rows, const QString& text)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < rows.size(); ++i) {
        if (unitRowPasses(rows[i], text))
            out.push_back(i);
    }
    return out;
}

UnitSearch searchOver(const std::vector<UnitRow>& rows)
{
    UnitSearch search;
    for (const UnitRow& r : rows)
        search.append(r);
    return search;
}

// What the list shows for the text, as positions: through the folded texts
// where they answer, else the rule.
std::vector<uint32_t> shownFor(UnitRowList& list, const QString& text)
{
    list.setFilterText(text);
    std::vector<uint32_t> out;
    for (size_t i = 0, p = 0; i < list.shownCount(); ++i, ++p) {
        while (&list.stored(p) != &list.shown(i))
            ++p;
        out.push_back(static_cast<uint32_t>(p));
    }
    return out;
}

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(UnitSearch, MatchesAsTheRuleDoesOnVietnameseAndOtherLetters)
{
    struct Case {
        const char* name;
        UnitRow row;
        QString text;
        bool passes;
    };
    const Case cases[] = {
        {"dot below, either case", row(1, u("Ạ")), u("ạ"), true},
        {"dot below, upper text", row(1, u("Trạm Y tế")), u("TRẠM"), true},
        {"d with stroke", row(2, u("Đắk Lắk")), u("đắk"), true},
        {"d with stroke, upper text", row(2, u("đức phổ")), u("ĐỨC"), true},
        {"plain d is not đ", row(2, u("Đức Phổ")), u("duc"), false},
        {"a + combining mark is its precomposed letter", row(3, u("A\xcc\xa3")), u("ạ"), true},
        {"combining mark: no longer its base letter", row(3, u("A\xcc\xa3")), u("a"), false},
        {"combining mark, same marks", row(3, u("Tra\xcc\xa3m")), u("TRA\xcc\xa3"), true},
        {"precomposed: not its base letter", row(3, u("Ạ")), u("a"), false},
        {"decomposed text, precomposed row", row(3, u("Xã Hòa Bình")), u("ho\xcc\x80" "a"), true},
        {"decomposed text, upper row", row(3, u("KẾ HOẠCH 1")), u("hoa\xcc\xa3" "ch 1"), true},
        {"decomposed text, other letter", row(3, u("Kế hoạch 1")), u("hoa\xcc\x80" "ch"), false},
        {"two marks typed in the other order", row(3, u("Bệnh viện")), u("be\xcc\x82\xcc\xa3" "nh"), true},
        {"decomposed row, its base letters", row(3, u("Ho\xcc\x80" "a")), u("hoa"), false},
        {"decomposed row, precomposed text", row(3, u("Ho\xcc\x80" "a")), u("HÒA"), true},
        {"decomposed row: the mark's letter is not its base", row(3, u("Ho\xcc\x80" "a")), u("ho"), false},
        {"mark with no precomposed letter keeps its base", row(3, u("q\xcc\xa3")), u("q"), true},
        {"Angstrom sign is A with ring", row(3, u("\xe2\x84\xab")), u("å"), true},
        {"a lone combining mark", row(3, u("Hòa")), u("\xcc\x80"), false},
        {"TT by its decimal text", row(1234, u("x")), u("23"), true},
        {"negative TT", row(-57, u("x")), u("-5"), true},
        {"not across columns", row(5, u("Sở"), u("Tài chính")), u("sởtài"), false},
        {"second name", row(5, u("Sở"), u("Tài chính")), u("CHÍNH"), true},
        {"Kelvin sign", row(6, u("\xe2\x84\xaa")), u("k"), true},
        {"sharp s is not ss", row(6, u("Straße")), u("STRASSE"), false},
        {"capital sharp s", row(6, u("Straße")), u("STRAẞE"), true},
        {"final sigma", row(6, u("ΟΔΟΣ")), u("οδος"), true},
        {"Deseret, outside the first plane", row(7, u("\xf0\x90\x90\x80")), u("\xf0\x90\x90\xa8"), true},
        {"dotted capital I", row(7, u("İzmir")), u("izmir"), false},
        {"empty name", row(8, QString()), u("a"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(unitRowPasses(c.row, c.text), c.passes) << "the rule itself";
        UnitRowList list;
        list.assign({c.row});
        list.setFilterText(c.text);
        EXPECT_EQ(list.shownCount(), c.passes ? 1u : 0u);
    }
}

// Folding code point by code point agrees with the rule's comparison for
// every one, and never changes how many UTF-16 units it takes; the folded
// texts answer for every one of the first plane.
TEST(UnitSearch, EveryCodePointFoldsAsTheRuleComparesIt)
{
    int answered = 0;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const char32_t folded = QChar::toCaseFolded(c);
        const QString original = QString::fromUcs4(&c, 1);
        const QString fold = QString::fromUcs4(&folded, 1);
        ASSERT_EQ(original.size(), fold.size()) << std::hex << static_cast<unsigned>(c);
        ASSERT_TRUE(original.contains(fold, Qt::CaseInsensitive) && fold.contains(original, Qt::CaseInsensitive))
            << std::hex << static_cast<unsigned>(c);
        if (!UnitSearch::answers(fold))
            continue;
        UnitSearch search = searchOver({row(1, original)});
        ASSERT_EQ(search.matches(fold).size(), 1u) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(searchOver({row(1, fold)}).matches(original).size(), 1u) << std::hex << static_cast<unsigned>(c);
        ++answered;
    }
    EXPECT_EQ(answered, 0xFFFF - 0x800); // the first plane but for the surrogates
}

// Random names from letters that fold in every way, random texts (pieces of
// surrogate pairs too): the same rows as the rule, typed key by key.
TEST(UnitSearch, RandomRowsAndTextsMatchAsTheRule)
{
    const QStringList pieces = {u("a"), u("A"), u("ạ"), u("Ạ"), u("a\xcc\xa3"), u("đ"), u("Đ"), u("d"), u("ư"), u("Ư"),
                                u("ơ"), u("ồ"), u("Ồ"), u("o\xcc\x80"), u("h"), u("H"), u(" "), u("-"), u("7"),
                                u("ß"), u("ẞ"), u("Σ"), u("ς"), u("σ"), u("\xe2\x84\xaa"), u("k"),
                                u("\xf0\x90\x90\x80"), u("\xf0\x90\x90\xa8"), u("İ"), u("i")};
    QRandomGenerator rng(26);
    const auto text = [&](int most) {
        QString s;
        for (int n = 1 + static_cast<int>(rng.bounded(most)); n > 0; --n)
            s += pieces[static_cast<int>(rng.bounded(pieces.size()))];
        return s;
    };
    std::vector<UnitRow> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back(row(rng.bounded(100000), text(12), rng.bounded(4) ? text(8) : QString()));
    UnitRowList list;
    list.assign(rows);
    for (int k = 0; k < 300; ++k) {
        QString typed = k % 2 ? text(3) : rows[rng.bounded(3000)].values[F::TEN_CQ1].toString().mid(
                                              static_cast<int>(rng.bounded(4)), 1 + static_cast<int>(rng.bounded(4)));
        if (k % 3 == 0)
            typed = typed.toUpper();
        // Typed key by key, each text extending the one before.
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            const QString part = typed.left(n);
            ASSERT_EQ(shownFor(list, part), byTheRule(rows, part)) << part.toStdString();
        }
    }
}

// Typing on narrows, deleting back answers from what was kept; a row that
// comes, changes or goes between two keys is counted again.
TEST(UnitSearch, TypingOnAndDeletingBackAgreeWithTheRuleAsRowsChange)
{
    std::vector<UnitRow> rows = {row(1, u("Phòng Giáo dục")), row(2, u("Phòng Tài chính")), row(3, u("Sở Y tế")),
                                 row(12, u("Trạm Y tế"))};
    UnitSearch search = searchOver(rows);
    const QStringList keys = {u("p"), u("ph"), u("phò"), u("ph"), u("p"), u("t"), u("tế"), u("t"), u("1")};
    for (const QString& key : keys)
        EXPECT_EQ(search.matches(key), byTheRule(rows, key)) << key.toStdString();

    EXPECT_EQ(search.matches(u("phò")).size(), 2u);
    rows.insert(rows.begin() + 1, row(40, u("Phòng Y tế")));
    search.insert(1, rows[1]);
    EXPECT_EQ(search.matches(u("phò")), byTheRule(rows, u("phò")));
    rows[0] = row(1, u("Ban Quản lý"));
    search.replace(0, rows[0]);
    EXPECT_EQ(search.matches(u("ph")), byTheRule(rows, u("ph")));
    search.erase({0, 0, 1, 0, 0});
    rows.erase(rows.begin() + 2);
    EXPECT_EQ(search.matches(u("p")), byTheRule(rows, u("p")));
    EXPECT_EQ(search.matches(u("y t")), byTheRule(rows, u("y t")));
}

// A text holding the character kept between the columns is answered by the
// rule itself, so it cannot match across two columns.
TEST(UnitSearch, TextWithTheColumnSeparatorFallsBackToTheRule)
{
    UnitRowList list;
    list.assign({row(1, u("ab"), u("cd")), row(2, QStringLiteral("a") + QChar(0) + u("b"))});
    const QString text = QStringLiteral("b") + QChar(0) + u("c");
    EXPECT_FALSE(UnitSearch::answers(text));
    list.setFilterText(text);
    EXPECT_EQ(list.shownCount(), 0u);
    list.setFilterText(QStringLiteral("A") + QChar(0));
    ASSERT_EQ(list.shownCount(), 1u);
    EXPECT_EQ(list.shown(0).values[F::TT].toLongLong(), 2);
}

} // namespace

namespace {

// The grid shows "(BLOB)" in DULIEU, but the search looks in the names and the
// number alone: the data object's column never makes a row pass.
TEST(UnitSearch, TheDataObjectsColumnIsNotSearched)
{
    UnitRow withData = row(1, u("Sở Y tế"));
    withData.values[F::DULIEU] = QByteArray(8, '\1');
    const std::vector<UnitRow> rows{withData, row(2, u("Kho BLOB"))};
    const std::pair<QString, std::vector<uint32_t>> cases[] = {{u("blob"), {1}}, {u("(BLOB)"), {}}, {u("("), {}}};
    for (const auto& [text, wanted] : cases) {
        EXPECT_EQ(byTheRule(rows, text), wanted) << text.toStdString();
        EXPECT_EQ(searchOver(rows).matches(text), wanted) << text.toStdString();
    }
}

} // namespace
