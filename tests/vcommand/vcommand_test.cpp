#include <fcntl.h>
#include <unistd.h>

#include "schema/SchemaVersion.h"
#include "vcommand/VcommandTest.h"

namespace {

const Arguments kAgents{"list", "agenttypes", "--client", "2"};

class Vcommand : public VcommandTool {
  protected:
    void SetUp() override {
        VcommandTool::SetUp();
        if (!IsSkipped())
            hub_->run("INSERT INTO APP_iDAType VALUES (33, 'Windows File System'), (29, 'Linux 文件系统'),"
                      "(81, 'bad \x1b[A\n\xC2\x9B\xE2\x80\xAE');"
                      "INSERT INTO APP_Client (id, name) VALUES (2, 'web''01; %s'), (3, 'bare'), (4, 'twin'),"
                      "(5, 'twin'), (6, '数据库');"
                      "INSERT INTO APP_IDAName (id, clientId, appTypeId, status) VALUES (1, 2, 33, 0),"
                      "(2, 2, 29, 1234567), (3, 2, 77, 4), (4, 6, 81, 2);");
    }
    support::ProcessResult list(const std::string& client) const {
        return run({"list", "agenttypes", "--client", client});
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, Vcommand, everyEngine(), &support::toolEngineName);

/// A server takes no text that is not UTF-8.
class VcommandSqlite : public Vcommand {};
INSTANTIATE_TEST_SUITE_P(Engines, VcommandSqlite, ::testing::Values(&support::makeSqliteHub), &support::toolEngineName);

TEST_P(Vcommand, ATableIsAlignedByWhatATerminalShows) {
    const auto result = list("2");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "TYPE  NAME                  STATUS\n"
                          "  33  Windows File System        0\n"
                          "  29  Linux 文件系统       1234567\n"
                          "  77  -                          0\n");
    EXPECT_EQ(list("web'01; %s").out, result.out);
    EXPECT_EQ(list("bare").out, "TYPE  NAME  STATUS\n");
    EXPECT_EQ(list("数据库").out, "TYPE  NAME                                STATUS\n"
                                  "  81  bad \\x1B[A\\x0A\\xC2\\x9B\\xE2\\x80\\xAE       2\n");
}

TEST_P(Vcommand, JsonHoldsWhatTheTableShows) {
    const auto result = run({"--json", "list", "agenttypes", "--client", "web'01; %s"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(document(result), Json::parse(R"({"client": {"id": 2, "name": "web'01; %s"}, "agentTypes": [
        {"client": 2, "type": 33, "name": "Windows File System", "status": 0},
        {"client": 2, "type": 29, "name": "Linux 文件系统", "status": 1234567},
        {"client": 2, "type": 77, "name": "", "status": 0}]})"));
    EXPECT_EQ(document(run({"list", "agenttypes", "--client=6", "--json"}))["agentTypes"][0]["name"],
              "bad \x1b[A\n\u009b\u202e");
}

TEST_P(VcommandSqlite, BrokenTextIsShownAndSaidToBe) {
    hub_->run("UPDATE APP_iDAType SET name = CAST(x'ff1b' AS TEXT) WHERE type = 81;"
              "INSERT INTO APP_Client (id, name) VALUES (7, CAST(x'6eff' AS TEXT))");
    EXPECT_EQ(list("6").out, "TYPE  NAME      STATUS\n"
                             "  81  \\xFF\\x1B       2\n");
    const Json broken = document(run({"list", "agenttypes", "--client=6", "--json"}));
    EXPECT_EQ(broken["agentTypes"][0]["name"], "\uFFFD\x1b");
    EXPECT_EQ(broken["replaced"], true);
    EXPECT_EQ(document(run({"list", "agenttypes", "--client=7", "--json"}))["client"]["name"], "n\uFFFD");
}

TEST_P(Vcommand, GlobalOptionsStandBeforeAndBehindTheCommand) {
    const std::string db = hub_->url();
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

TEST_P(Vcommand, AFailureHasAnExitCodeALineAndADocument) {
    const auto of = [](const std::string& client) { return Arguments{"list", "agenttypes", "--client=" + client}; };
    struct Case {
        Arguments line;
        int exitCode;
        int code;
        std::string reason;
    };
    for (const auto& [line, exitCode, code, reason] : {
             Case{{}, 2, 770, "subcommand"},
             Case{{"list"}, 2, 770, "subcommand"},
             Case{{"show"}, 2, 770, "subcommand"},
             Case{{"show", "client"}, 2, 770, "entity"},
             Case{{"show", "subclients"}, 2, 770, "subcommand"},
             Case{{"list", "snapshots"}, 2, 770, "--job"},
             Case{{"list", "snapshots", "--job", "x"}, 2, 771, "'x' is not the id of a job"},
             Case{{"list", "clients", "--all"}, 2, 769, "--all"},
             Case{{"list", "agenttypes", "--client"}, 2, 771, "--client"},
             Case{{"list", "agenttypes", "--client", "2", "--client", "3"}, 2, 771, "--client"},
             Case{{"list", "agenttypes", "--clint", "2"}, 2, 769, "--clint"},
             Case{{"list", "agenttypes", "--client", "2", "more"}, 2, 769, "more"},
             Case{of("010"), 2, 771, "010"},
             Case{of("+2"), 2, 771, "+2"},
             Case{of("-0"), 2, 771, "-0"},
             Case{of("2147483648"), 2, 771, "2147483648"},
             Case{of("99999999999999999999"), 2, 771, "99999999999999999999"},
             Case{of("\xff\x1b"), 2, 771, "UTF-8"},
             Case{{"list", "agenttypes", "--client", ""}, 2, 771, "empty"},
             Case{of("1"), 3, 771, "id 1"},
             Case{of("-2147483648"), 3, 771, "id -2147483648"},
             Case{of("0x2"), 3, 771, "named '0x2'"},
             Case{of(" 2"), 3, 771, "named ' 2'"},
             Case{of("BARE"), 3, 771, "named 'BARE'"},
             Case{of("x' OR '1'='1"), 3, 771, "named 'x' OR '1'='1'"},
             Case{of("twin"), 4, 771, "4, 5"},
         })
        fails(hub_->url(), line, exitCode, code, reason);
    for (const auto& [url, exitCode, code, reason] : {std::tuple{std::string(), 2, 770, "HUBDB_URL"},
                                                      {"nonsense", 2, 771, "sqlite:"},
                                                      {hub_->url("pool=x"), 2, 771, "pool"},
                                                      {hub_->url("x=1"), 2, 771, "option"},
                                                      {"sqlite:/no/such", 3, 257, "No such file"},
                                                      {"sqlite:/", 1, 257, "directory"}})
        fails(url, kAgents, exitCode, code, reason);

    struct Damage {
        const char* sql;
        int code;
        std::string reason;
    };
    for (const auto& [sql, code, reason] : {
             Damage{"UPDATE HubSchema SET version = version + 1", 257,
                    "version " + std::to_string(hubdb::kSchemaVersion)},
             Damage{"UPDATE HubSchema SET version = version - 1; DROP TABLE APP_iDAType", 1281, "APP_iDAType"},
             Damage{"DROP TABLE APP_IDAName; CREATE TABLE APP_IDAName (id INTEGER, clientId INTEGER, appTypeId TEXT, "
                    "status INTEGER, refTime INTEGER, modified INTEGER, ccpId INTEGER, ccpTime INTEGER);"
                    "INSERT INTO APP_IDAName (clientId, appTypeId) VALUES (2, 'text')",
                    1281, "APP_IDAName.appTypeId"},
             Damage{"DROP TABLE APP_IDAName", 1281, "APP_IDAName"},
             Damage{"DROP TABLE APP_Client", 1280, "APP_Client"},
             Damage{"DELETE FROM HubSchema", 257, "is not a hub database"},
             Damage{"DROP TABLE HubSchema", 257, "is not a hub database"},
         }) {
        hub_->run(sql);
        fails(hub_->url(), kAgents, 1, code, reason);
    }
}

TEST_P(Vcommand, AnAnswerHasOneForm) {
    const auto result = run({"list", "clients", "--json", "--csv"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(document(result)["error"]["code"], 771);
}

TEST_P(Vcommand, AMisplacedUrlIsNotRepeated) {
    const auto result = run({"list", "agenttypes", "--client", "2", "postgresql://admin:secret@host/hub", "--json"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("secret")));
}

TEST_P(Vcommand, ManyClientsOfOneNameAreNotAllListed) {
    for (int id = 100; id < 130; ++id)
        hub_->run("INSERT INTO APP_Client (id, name) VALUES (" + std::to_string(id) + ", 'crowd')");
    EXPECT_THAT(list("crowd").err, HasSubstr("100, 101, 102, 103, 104, 105, 106, 107, 108, 109 and 20 more"));
}

TEST_P(Vcommand, HelpAndVersionAreAnswers) {
    const auto help = run({"list", "agenttypes", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("--client"));
    EXPECT_THAT(help.out, HasSubstr("Exit codes:"));
    const auto version = run({"--version", "--json"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(document(version)["text"].get<std::string>(), HasSubstr("vcommand "));
}

TEST_P(Vcommand, OutputThatCannotBeWrittenIsAFailure) {
    const int fullDevice = open("/dev/full", O_WRONLY | O_CLOEXEC);
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    close(pipeEnds[0]);
    for (const int out : {fullDevice, pipeEnds[1]}) {
        const auto result = run(kAgents, out);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr("cannot write the output"));
        close(out);
    }
}

} // namespace
