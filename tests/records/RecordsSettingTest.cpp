// Where records go, from what the operator typed or set.
#include <gtest/gtest.h>

#include "ProgramState.h"
#include "records/RecordsSetting.h"

namespace {

using records::RecordsSetting;

struct SettingCase {
    const char* name;
    const char* text;
    std::optional<RecordsSetting::Kind> kind;  // nullopt: refused
    const char* localPath;                     // "" : the default file
    const char* serverUri;
};

class RecordsSettingTest : public ::testing::TestWithParam<SettingCase> {
protected:
    void SetUp() override {
        env_.Set("XDG_DATA_HOME", "/data/home");
        env_.Set("TIRVEL_RECORDS", std::nullopt);
    }
    testsupport::ScopedEnvironment env_;
};

TEST_P(RecordsSettingTest, Parses) {
    const SettingCase& c = GetParam();
    const std::optional<RecordsSetting> setting = records::ParseRecordsSetting(c.text);
    ASSERT_EQ(setting.has_value(), c.kind.has_value());
    if (!setting) {
        return;
    }
    EXPECT_EQ(setting->kind, *c.kind);
    EXPECT_EQ(setting->localPath,
              std::string(c.localPath).empty() ? "/data/home/tirvel/records.db" : c.localPath);
    EXPECT_EQ(setting->serverUri, c.serverUri);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RecordsSettingTest,
    ::testing::Values(
        SettingCase{"Nothing", "", RecordsSetting::Kind::Local, "", ""},
        SettingCase{"Off", "off", RecordsSetting::Kind::Off, "", ""},
        SettingCase{"NamedFile", "sqlite:r.db", RecordsSetting::Kind::Local, "r.db", ""},
        SettingCase{"FileWithColon", "sqlite:/a:b/r.db", RecordsSetting::Kind::Local, "/a:b/r.db",
                    ""},
        SettingCase{"EmptyFile", "sqlite:", std::nullopt, "", ""},
        SettingCase{"Server", "postgresql://mes@db1/line", RecordsSetting::Kind::Server, "",
                    "postgresql://mes@db1/line"},
        SettingCase{"ShortScheme", "postgres:///line?host=/run/pg", RecordsSetting::Kind::Server,
                    "", "postgres:///line?host=/run/pg"},
        SettingCase{"Unknown", "mysql://db/line", std::nullopt, "", ""},
        SettingCase{"Typo", "of", std::nullopt, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordsSettingInForce, TheOptionWinsOverTheEnvironment) {
    testsupport::ScopedEnvironment env;
    env.Set("TIRVEL_RECORDS", "off");
    EXPECT_EQ(records::RecordsSettingInForce(std::nullopt)->kind, RecordsSetting::Kind::Off);
    EXPECT_EQ(records::RecordsSettingInForce(std::string("sqlite:x.db"))->localPath, "x.db");
}

TEST(RecordsDefaultPath, FallsBackToTheHomeWhereTheDataFolderIsNotAbsolute) {
    testsupport::ScopedEnvironment env;
    env.Set("XDG_DATA_HOME", "relative/data");
    env.Set("HOME", "/home/op");
    EXPECT_EQ(records::DefaultRecordsPath(), "/home/op/.local/share/tirvel/records.db");
}

TEST(RecordsUri, HidesThePassword) {
    EXPECT_EQ(records::WithoutPassword("postgresql://mes:s3cret@db1:5432/line"),
              "postgresql://mes:***@db1:5432/line");
    EXPECT_EQ(records::WithoutPassword("postgresql://db1/line?user=mes&password=s3cret&x=1"),
              "postgresql://db1/line?user=mes&password=***&x=1");
    EXPECT_EQ(records::WithoutPassword("postgresql://mes@db1/line"), "postgresql://mes@db1/line");
}

}  // namespace
