#include "package_reader.h"

#include "archive_core/incompressible.h"

#include <gtest/gtest.h>

namespace qen {
namespace {

using namespace qen::test;

bool judged(const QByteArray& data)
{
    return looksIncompressible(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
}

TEST(LooksIncompressible, OnlyEvenlySpreadBytes)
{
    const qsizetype piece = qsizetype(kJudgedPieceBytes);
    QByteArray fewValues = randomData(piece, 3);
    for (char& c : fewValues)
        c = char(static_cast<unsigned char>(c) % 200);
    QByteArray headed = randomData(piece, 4);
    headed.replace(0, 64, QByteArray(64, '\0')); // a page header ahead of compressed data

    const struct {
        const char* label;
        QByteArray data;
        bool incompressible;
    } cases[] = {
        {"noise", randomData(piece, 1), true},
        {"noise behind a page header", headed, true},
        {"noise of 200 values", fewValues, false},
        {"rows of text", compressibleData(piece), false},
        {"zeros", QByteArray(piece, '\0'), false},
        {"half noise, half zeros", randomData(piece / 2, 2) + QByteArray(piece / 2, '\0'), false},
        {"short noise", randomData(1000, 5), false},
        {"nothing", QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judged(c.data), c.incompressible) << c.label;
}

} // namespace
} // namespace qen
