#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/APP_IDAName.h"
#include "Db/Tbl/APP_iDAType.h"
#include "support/Process.h"
#include "support/TempDatabase.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;
using Arguments = std::vector<std::string>;

class Vcommand : public ::testing::Test {
  protected:
    void SetUp() override {
        database.run("INSERT INTO APP_iDAType VALUES (33, 'Windows File System'), (29, 'Linux 文件系统'),"
                     "(81, 'bad ' || CAST(x'ff1b5b41' AS TEXT) || char(10) || char(155) || char(8238));"
                     "INSERT INTO APP_Client (id, name) VALUES (2, 'web''01; %s'), (3, 'bare'), (4, 'twin'),"
                     "(5, 'twin'), (6, '数据库'), (7, CAST(x'6eff' AS TEXT));"
                     "INSERT INTO APP_IDAName (id, clientId, appTypeId, status) VALUES (1, 2, 33, 0),"
                     "(2, 2, 29, 1234567), (3, 2, 77, 4), (4, 6, 81, 2), (5, 7, 33, 8);");
    }

    /// Runs the tool with the test's database in the environment.
    support::ProcessResult run(const Arguments& arguments, int out = -1) const {
        return runWith(database.url(), arguments, out);
    }
    static support::ProcessResult runWith(const std::string& url, const Arguments& arguments, int out = -1) {
        Arguments command{VSDK_VCOMMAND_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return support::runProcess(command, {{"HUBDB_URL", url}}, out);
    }
    support::ProcessResult list(const std::string& client) const {
        return run({"list", "agenttypes", "--client", client});
    }
    /// The one JSON document on standard output.
    static Json document(const support::ProcessResult& result) {
        Json json = Json::parse(result.out, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << result.out << result.err;
        return json;
    }

    support::TempDatabase database{&APP_Client_t2::kRow, &APP_IDAName_t2::kRow, &APP_iDAType_t2::kRow};
};

TEST_F(Vcommand, ATableIsAlignedByWhatATerminalShows) {
    const auto result = list("2");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "TYPE  NAME                  STATUS\n"
                          "  33  Windows File System        0\n"
                          "  29  Linux 文件系统       1234567\n"
                          "  77  -                          0\n");
    EXPECT_EQ(list("web'01; %s").out, result.out);
    EXPECT_EQ(list("bare").out, "TYPE  NAME  STATUS\n");
    EXPECT_EQ(list("数据库").out, "TYPE  NAME                                    STATUS\n"
                                  "  81  bad \\xFF\\x1B[A\\x0A\\xC2\\x9B\\xE2\\x80\\xAE       2\n");
}

TEST_F(Vcommand, JsonHoldsWhatTheTableShows) {
    const auto result = run({"--json", "list", "agenttypes", "--client", "web'01; %s"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(document(result), Json::parse(R"({"client": {"id": 2, "name": "web'01; %s"}, "agentTypes": [
        {"type": 33, "name": "Windows File System", "status": 0},
        {"type": 29, "name": "Linux 文件系统", "status": 1234567},
        {"type": 77, "name": "", "status": 0}]})"));

    const Json broken = document(run({"list", "agenttypes", "--client=6", "--json"}));
    EXPECT_EQ(broken["agentTypes"][0]["name"], "bad \uFFFD\x1b[A\n\u009b\u202e");
    EXPECT_EQ(broken["replaced"], true);
    EXPECT_EQ(document(run({"list", "agenttypes", "--client=7", "--json"}))["client"]["name"], "n\uFFFD");
}

TEST_F(Vcommand, GlobalOptionsStandBeforeAndBehindTheCommand) {
    const std::string db = database.url();
    const Arguments lines[] = {
        {"--db", db, "--json", "-v", "list", "agenttypes", "--client", "2"},
        {"list", "--json", "--db=" + db, "agenttypes", "-v", "--client", "2"},
        {"list", "agenttypes", "--client", "2", "--json", "--db", db, "--verbose"},
    };
    for (const auto& line : lines) {
        const auto result = runWith("sqlite:/no/such", line);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(document(result)["agentTypes"].size(), 3U);
        EXPECT_THAT(result.err, HasSubstr("Agent type [77] has no display name"));
    }
}

TEST_F(Vcommand, AFailureHasAnExitCodeALineAndADocument) {
    const auto& directory = database.directory();
    std::ofstream(directory.file("text.db")) << "This file is no database, and it is long enough to tell.\n"
                                             << std::string(1000, 'x');
    std::ofstream(directory.file("empty.db")) << "";
    const support::TempDatabase newer{};
    newer.run("UPDATE HubSchema SET version = version + 1");
    const support::TempDatabase bare{};
    const support::TempDatabase half{&APP_Client_t2::kRow};
    half.run("INSERT INTO APP_Client (id) VALUES (2)");
    const support::TempDatabase nameless{&APP_Client_t2::kRow, &APP_IDAName_t2::kRow};
    nameless.run("INSERT INTO APP_Client (id) VALUES (2); INSERT INTO APP_IDAName (id, clientId, appTypeId)"
                 "VALUES (1, 2, 33)");
    const support::TempDatabase damaged{&APP_Client_t2::kRow, &APP_IDAName_t2::kRow, &APP_iDAType_t2::kRow};
    damaged.run("INSERT INTO APP_Client (id) VALUES (2); INSERT INTO APP_IDAName (id, clientId, appTypeId)"
                "VALUES (1, 2, 33), (2, 2, 'text')");

    const Arguments agents{"list", "agenttypes", "--client", "2"};
    const auto of = [](const std::string& client) { return Arguments{"list", "agenttypes", "--client=" + client}; };
    struct Case {
        Arguments line;
        std::string url;
        int exitCode;
        int code;
        std::string reason;
    };
    const std::string good = database.url();
    const Case cases[] = {
        {agents, "sqlite:" + directory.file("none.db"), 3, 257, "No such file"},
        {agents, "sqlite:" + directory.path(), 1, 257, "directory"},
        {agents, "sqlite:" + directory.file("text.db"), 1, 257, "not a database"},
        {agents, "sqlite:" + directory.file("empty.db"), 1, 257, "not a hub database"},
        {agents, newer.url(), 1, 257, "version"},
        {agents, bare.url(), 1, 1280, "no such table: APP_Client"},
        {agents, half.url(), 1, 1281, "no such table: APP_IDAName"},
        {agents, nameless.url(), 1, 1281, "no such table: APP_iDAType"},
        {agents, damaged.url(), 1, 1281, "APP_IDAName"},
        {agents, "", 2, 770, "HUBDB_URL"},
        {agents, "nonsense", 2, 771, "sqlite:"},
        {agents, good + "?pool=x", 2, 771, "pool"},
        {{}, good, 2, 770, "subcommand"},
        {{"list"}, good, 2, 770, "subcommand"},
        {{"list", "agenttypes"}, good, 2, 770, "--client"},
        {{"list", "agenttypes", "--client"}, good, 2, 771, "--client"},
        {{"list", "agenttypes", "--client", "2", "--client", "3"}, good, 2, 771, "--client"},
        {{"list", "agenttypes", "--clint", "2"}, good, 2, 770, "--client"},
        {{"list", "agenttypes", "--client", "2", "more"}, good, 2, 769, "more"},
        {of("010"), good, 2, 771, "010"},
        {of("+2"), good, 2, 771, "+2"},
        {of("-0"), good, 2, 771, "-0"},
        {of("2147483648"), good, 2, 771, "2147483648"},
        {of("99999999999999999999"), good, 2, 771, "99999999999999999999"},
        {of("\xff\x1b"), good, 2, 771, "UTF-8"},
        {{"list", "agenttypes", "--client", ""}, good, 2, 771, "empty"},
        {of("1"), good, 3, 771, "id 1"},
        {of("-2147483648"), good, 3, 771, "id -2147483648"},
        {of("0x2"), good, 3, 771, "named '0x2'"},
        {of(" 2"), good, 3, 771, "named ' 2'"},
        {of("BARE"), good, 3, 771, "named 'BARE'"},
        {of("x' OR '1'='1"), good, 3, 771, "named 'x' OR '1'='1'"},
        {of("twin"), good, 4, 771, "4, 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + ::testing::PrintToString(c.line));
        const auto plain = runWith(c.url, c.line);
        EXPECT_EQ(plain.exitCode, c.exitCode);
        EXPECT_EQ(plain.out, "");
        EXPECT_THAT(plain.err, HasSubstr("vcommand: error " + std::to_string(c.code) + ": "));
        EXPECT_THAT(plain.err, HasSubstr(c.reason));
        EXPECT_THAT(plain.err, Not(HasSubstr("\x1b")));

        Arguments line = c.line;
        line.insert(line.begin(), "--json");
        const auto asJson = runWith(c.url, line);
        EXPECT_EQ(asJson.exitCode, c.exitCode);
        EXPECT_EQ(asJson.err, plain.err);
        const Json error = document(asJson)["error"];
        EXPECT_EQ(error["code"], c.code);
        EXPECT_THAT(error["reason"].get<std::string>(), HasSubstr(c.reason));
        EXPECT_THAT(plain.err, HasSubstr(error["message"].get<std::string>()));
    }
}

TEST_F(Vcommand, AMisplacedUrlIsNotRepeated) {
    const auto result = run({"list", "agenttypes", "--client", "2", "postgresql://admin:secret@host/hub", "--json"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("secret")));
}

TEST_F(Vcommand, ManyClientsOfOneNameAreNotAllListed) {
    for (int id = 100; id < 130; ++id)
        database.run("INSERT INTO APP_Client (id, name) VALUES (" + std::to_string(id) + ", 'crowd')");
    EXPECT_THAT(list("crowd").err, HasSubstr("100, 101, 102, 103, 104, 105, 106, 107, 108, 109 and 20 more"));
}

TEST_F(Vcommand, HelpAndVersionAreAnswers) {
    const auto help = run({"list", "agenttypes", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("--client"));
    EXPECT_THAT(help.out, HasSubstr("Exit codes:"));
    const auto version = run({"--version", "--json"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(document(version)["text"].get<std::string>(), HasSubstr("vcommand "));
}

TEST_F(Vcommand, OutputThatCannotBeWrittenIsAFailure) {
    const Arguments agents{"list", "agenttypes", "--client", "2"};
    const int fullDevice = open("/dev/full", O_WRONLY | O_CLOEXEC);
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    close(pipeEnds[0]);
    for (const int out : {fullDevice, pipeEnds[1]}) {
        const auto result = run(agents, out);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("cannot write the output"));
        close(out);
    }
}

} // namespace
