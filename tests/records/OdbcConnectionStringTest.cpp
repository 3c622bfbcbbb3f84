// A Windows station names the line's server by the same URI as a Linux one;
// what the PostgreSQL ODBC driver is given must say the same, whatever the
// URI escapes or carries.
#include <gtest/gtest.h>

#include "common/AsciiText.h"
#include "records/OdbcConnectionString.h"
#include "records/OdbcValues.h"

namespace {

using records::OdbcConnectionString;

struct Case {
    const char* uri;
    const char* odbc;
};

class OdbcConnectionStringTest : public ::testing::TestWithParam<Case> {};

TEST_P(OdbcConnectionStringTest, SaysWhatTheUriSays) {
    EXPECT_EQ(OdbcConnectionString(GetParam().uri, "PostgreSQL Unicode", 10).value_or("(none)"),
              GetParam().odbc);
}

INSTANTIATE_TEST_SUITE_P(
    Uris, OdbcConnectionStringTest,
    ::testing::Values(
        Case{"postgresql://line:s3cret@db.factory:5433/records",
             "Driver={PostgreSQL Unicode};Server=db.factory;Port=5433;Database=records;"
             "Uid=line;Pwd=s3cret;pqopt={connect_timeout=10}"},
        // The tests' own server: a socket folder, given as a parameter.
        Case{"postgresql://tirvel@/test1?host=/tmp/pg.x1",
             "Driver={PostgreSQL Unicode};Server=/tmp/pg.x1;Database=test1;Uid=tirvel;"
             "pqopt={connect_timeout=10}"},
        // Escapes decoded; a value that would split the string braced.
        Case{"postgres://op%40line:p%3Bw%7Dd@[fe80::1]:5432/rec%20ords?sslmode=require",
             "Driver={PostgreSQL Unicode};Server=fe80::1;Port=5432;Database=rec ords;"
             "Uid=op@line;Pwd={p;w}}d};SSLmode=require;pqopt={connect_timeout=10}"},
        // Other libpq parameters reach the driver's libpq, quoted; a timeout
        // the URI gives is its own.
        Case{"postgresql://h/db?application_name=st%27a&connect_timeout=3",
             "Driver={PostgreSQL Unicode};Server=h;Database=db;"
             "pqopt={application_name='st\\'a' connect_timeout='3'}"},
        Case{"postgresql://h/db?%zz=1", "(none)"}, Case{"postgresql://h/db?flag", "(none)"},
        Case{"mysql://h/db", "(none)"}));

TEST(OdbcValues, BytesGoAsHexAndComeBackExactly) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    const records::OdbcValue sent = records::OdbcText(records::schema::Bytes(every));
    EXPECT_FALSE(records::OdbcText(records::schema::Value()).has_value());

    records::OdbcRows rows;
    rows.AddRow({sent, std::nullopt, std::string("0g")});
    EXPECT_EQ(rows.Bytes(0, 0), every);
    EXPECT_TRUE(rows.IsNull(0, 1));
    // Not hex: an error, never bytes made up.
    EXPECT_THROW(rows.Bytes(0, 2), std::runtime_error);
    EXPECT_EQ(FromHex("abc"), std::nullopt);
}

}  // namespace
