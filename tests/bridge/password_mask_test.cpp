#include "bridge/password_mask.h"

#include <gtest/gtest.h>

namespace {

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct MaskCase {
    const char* name;
    QString text;
    QString masked;
};

class PasswordMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PasswordMask, HidesTheValueOnly)
{
    EXPECT_EQ(qen::maskPasswords(GetParam().text), GetParam().masked);
}

// A value ends at a semicolon, a quote or the end of the text. A doubled quote does not end it:
// ab''cd is masked whole, up to the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Texts, PasswordMask,
    ::testing::Values(
        MaskCase{"parameterString", QStringLiteral("'clientlib=x.so;Password=s3cr3t; User=SYSDBA; G;',cbb);"),
                 QStringLiteral("'clientlib=x.so;Password=*****; User=SYSDBA; G;',cbb);")},
        MaskCase{"endsAtQuote", QStringLiteral("'Password=s3cr3t',cbb"), QStringLiteral("'Password=*****',cbb")},
        MaskCase{"endsAtDoubleQuote", QStringLiteral("x (\"Password=s3cr3t\")"),
                 QStringLiteral("x (\"Password=*****\")")},
        MaskCase{"doubledQuoteBelongsToValue", QStringLiteral("'Password=ab''cd; User=SYSDBA'"),
                 QStringLiteral("'Password=*****; User=SYSDBA'")},
        MaskCase{"atEnd", QStringLiteral("Password=s3cr3t"), QStringLiteral("Password=*****")},
        MaskCase{"anyCaseAndSpaces", QStringLiteral("PASSWORD = s3cr3t;"), QStringLiteral("PASSWORD = *****;")},
        MaskCase{"everyOccurrence", QStringLiteral("Password=a;x;password=b;"),
                 QStringLiteral("Password=*****;x;password=*****;")},
        MaskCase{"emptyValue", QStringLiteral("Password=; User=SYSDBA"), QStringLiteral("Password=*****; User=SYSDBA")},
        MaskCase{"noPassword", QStringLiteral("select 1 from rdb$database"),
                 QStringLiteral("select 1 from rdb$database")}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
