#include <unistd.h>

#include <set>

#include "hubdb/HubdbTool.h"
#include "support/PostgresServer.h"
#include "support/ToolTest.h"

namespace {

/// The tools and what only a server has: hosts, databases, roles, passwords.
class HubdbServer : public HubdbTool, public support::ToolTest {
  protected:
    void TearDown() override {
        for (const auto& role : roles_)
            hub_->run("DROP OWNED BY " + role + "; DROP ROLE " + role);
    }

    /// A new role, which all databases of the server have: its name is this test's own.
    std::string makeRole(const std::string& name, const std::string& options = "") {
        const std::string role = "vsdk_" + name + "_" + std::to_string(getpid());
        hub_->run("CREATE ROLE " + role + " LOGIN " + options);
        roles_.insert(role);
        return role;
    }
    /// The hub database's URL with another user, "name:password".
    std::string urlOf(const std::string& user) const {
        std::string url = hub_->url();
        return url.replace(url.find(support::PostgresEndpoint::kSuperuser),
                           std::char_traits<char>::length(support::PostgresEndpoint::kSuperuser), user);
    }
    /// Runs statements as a role, and takes them back when they were allowed. The server's words when they were not.
    std::string as(const std::string& role, const std::string& sql) const {
        try {
            hub_->run("BEGIN; SET LOCAL ROLE " + role + "; " + sql + "; ROLLBACK");
            return "";
        } catch (const std::runtime_error& refused) {
            return refused.what();
        }
    }
    static support::ProcessResult listAgents(const std::string& url) {
        return support::runProcess(
            {VSDK_VCOMMAND_PATH, "--db", url, "list", "agenttypes", "--client", "2", "--json", "-vvv"});
    }

  private:
    std::set<std::string> roles_;
};

INSTANTIATE_TEST_SUITE_P(Engines, HubdbServer, ::testing::Values(&support::makePostgresHub), &support::toolEngineName);

TEST_P(HubdbServer, TheApplicationsRoleMayUseTheRowsAndNothingElse) {
    const std::string role = makeRole("app");
    const std::string other = makeRole("other");
    const std::string create = hub_->url("app_role=" + role);
    hub_->clear();
    fails({"create", hub_->url("app_role=no_such_role")}, 1, "\"no_such_role\" does not exist");
    EXPECT_EQ(hub_->ask("SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace"), "0");
    for (const char* nobody : {"public", "none", "two,roles", "Upper", ""})
        fails({"create", hub_->url(std::string("app_role=") + nobody)}, 2, "app_role");
    succeeds({"create", create});
    succeeds({"load", hub_->url(), VSDK_SOURCE_DIR "/examples/estate.json"});

    for (const char* step : {"created", "upgraded"}) {
        SCOPED_TRACE(step);
        for (const char* allowed :
             {"INSERT INTO APP_Client (name) VALUES ('new')", "INSERT INTO UMVSDKSessions (userName) VALUES ('new')",
              "UPDATE APP_Client SET name = 'other'", "DELETE FROM UMVSDKSessions", "SELECT * FROM HubSchema",
              "SELECT * FROM GetClientAndOSInfo(1)"})
            EXPECT_EQ(as(role, allowed), "") << allowed;
        for (const char* refused :
             {"DROP TABLE SMVolume", "ALTER TABLE SMVolume ADD COLUMN mine text", "TRUNCATE APP_Client",
              "CREATE INDEX mine ON APP_Client (status)", "CREATE TABLE mine (a integer)",
              "DROP FUNCTION GetClientAndOSInfo", "UPDATE HubSchema SET version = 3",
              "INSERT INTO HubSchema VALUES (3, 0)", "DELETE FROM HubSchema",
              "CREATE OR REPLACE FUNCTION GetClientAndOSInfo(integer) RETURNS integer LANGUAGE sql AS 'SELECT 1'"})
            EXPECT_THAT(as(role, refused), ::testing::AnyOf(HasSubstr("must be owner"), HasSubstr("permission denied")))
                << refused;
        for (const char* refused : {"SELECT * FROM GetClientAndOSInfo(1)", "SELECT * FROM APP_Client",
                                    "INSERT INTO APP_Client (name) VALUES ('new')"})
            EXPECT_THAT(as(other, refused), HasSubstr("permission denied")) << refused;
        EXPECT_EQ(run({"check", urlOf(role)}).exitCode, 0);
        EXPECT_EQ(listAgents(urlOf(role)).exitCode, 0);
        fails({"check", urlOf(other)}, 1, "permission denied");
        EXPECT_EQ(listAgents(urlOf(other)).exitCode, 1);
        fails({"upgrade", urlOf(other)}, 1, "permission denied");

        // For the second round: every table that an upgrade makes or rebuilds, and the function.
        hub_->run("DELETE FROM HubSchema; INSERT INTO HubSchema VALUES (1, 0); DROP TABLE SMVolume; ALTER TABLE "
                  "UMVSDKSessions DROP loginType;"
                  "ALTER TABLE APP_Client ALTER status TYPE bigint; DROP FUNCTION GetClientAndOSInfo");
        succeeds({"upgrade", hub_->url()});
    }
}

TEST_P(HubdbServer, ASecondSchemaLeavesTheFirstAlone) {
    const auto objects = "SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace UNION ALL "
                         "SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace";
    const std::string before = hub_->ask(objects);
    hub_->run("CREATE SCHEMA hub2");
    succeeds({"create", hub_->url("options=-csearch_path%3Dhub2,public")});
    EXPECT_EQ(hub_->ask(objects), before);
    EXPECT_EQ(run({"check", hub_->url("options=-csearch_path%3Dhub2")}).exitCode, 0);
}

/// One password in all URLs, either half of which gives it away.
const std::string kWithPassword = "postgresql://u:topsecretword@";

void expectNoSecret(const support::ProcessResult& result) {
    for (const char* half : {"topsec", "retword"})
        EXPECT_THAT(result.out + result.err, Not(HasSubstr(half)));
}

TEST_P(HubdbServer, APasswordIsTakenPercentEncoded) {
    const std::string locked = makeRole("locked", "PASSWORD 'topsec@/?%#&retword' IN ROLE needs_password");
    hub_->run("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + locked);
    const std::string encoded = "topsec%40%2F%3f%25%23%26retword";
    for (const auto& url : {urlOf(locked + ":" + encoded), urlOf(locked) + "&password=" + encoded,
                            "postgres" + urlOf(locked + ":" + encoded).substr(std::string("postgresql").size())}) {
        for (const auto& command : {"check", "doctor"}) {
            const auto result = run({command, url, "-vvv"});
            EXPECT_EQ(result.exitCode, 0) << result.err;
            expectNoSecret(result);
        }
        fails({"create", url}, 1, "holds tables already");
    }
    for (const auto& [password, reason] : {std::pair{":topsecretword", "password authentication failed for user \""},
                                           {":topsec%40retword", "password authentication failed for user \""},
                                           {"", "no password supplied"}}) {
        for (const auto& result :
             {run({"check", urlOf(locked + password), "-vvv"}), listAgents(urlOf(locked + password))}) {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.err, HasSubstr(reason));
            expectNoSecret(result);
        }
    }
}

TEST_P(HubdbServer, ABadUrlIsToldWithoutItsSecrets) {
    const auto database = [](const std::string& name) {
        return support::sharedPostgres()->url(name, "hub_admin:topsecretword");
    };
    const std::string& at = kWithPassword;
    struct Case {
        std::string url;
        int exitCode;
        std::vector<std::string> reasons;
    };
    for (const auto& [url, exitCode, reasons] : {
             // a server that is not there, or does not want us
             Case{at + "no-such-host.invalid/db", 1, {"database db at no-such-host.invalid: ", " name "}},
             Case{at + "127.0.0.1:1/db", 1, {"database db at 127.0.0.1:1: ", "Connection refused"}},
             Case{at + "127.0.0.1:1,127.0.0.1:2/db", 1, {"127.0.0.1:1: ", "127.0.0.1:2: ", "Connection refused"}},
             Case{at + "/db?host=/no/such", 1, {"database db at /no/such: ", "No such file or directory"}},
             Case{database("template0"), 1, {"not currently accepting connections"}},
             Case{urlOf("nobody_at_all:topsecretword"), 1, {"role \"nobody_at_all\" does not exist"}},
             // characters that the place of a password cannot hold, and some that it can
             Case{"postgresql://u:topsec@retword@127.0.0.1:1/db", 2, {"@ is written as %40"}},
             Case{"postgresql://u:topsec/retword@127.0.0.1:1/db", 2, {"/ as %2F"}},
             Case{"postgresql://u:topsec?retword@127.0.0.1:1/db", 2, {"? as %3F"}},
             Case{"postgresql://u:topsec%retword@127.0.0.1:1/db", 2, {"percent-encoded"}},
             Case{"postgresql://u:topsec%00retword@127.0.0.1:1/db", 2, {"percent-encoded"}},
             Case{"postgresql://u:topsec%4retword@127.0.0.1:1/db", 2, {"percent-encoded"}},
             Case{"postgresql://u:topsec#&=: '\\retword@127.0.0.1:1/db", 1, {"Connection refused"}},
             Case{"postgresql://u:topsecretword/db", 2, {"port is no number"}},
             Case{at + "[::1/db", 2, {"cannot be read"}},
             // ports and options
             Case{at + "127.0.0.1:x/db", 2, {"port is no number"}},
             Case{at + "127.0.0.1:0/db", 2, {"port is no number"}},
             Case{at + "127.0.0.1:65536/db", 2, {"port is no number"}},
             Case{at + "a,b,c/db?port=1,2", 2, {"not one for all hosts or for each"}},
             Case{at + "a/db?hostaddr=127.0.0.1,127.0.0.2", 2, {"different numbers of hosts"}},
             Case{at + "127.0.0.1:1,127.0.0.1:2/db?hostaddr=127.0.0.1", 2, {"different numbers of hosts"}},
             Case{at + "h/db?journal=wal", 2, {"option"}},
             Case{at + "127.0.0.1:1/db?sslmode=nonsense", 2, {"sslmode"}}, // before connecting
             Case{at + "127.0.0.1:1/db?target_session_attrs=nonsense", 2, {"target_session_attrs"}},
             Case{"sqlite:/no/x?sslmode=require&password=topsecretword", 2, {"option 'sslmode'"}},
             Case{at + "h/db?pasword=topsecretword", 2, {"option"}},
             Case{at + "h/db?pool=topsecretword", 2, {"option 'pool' takes"}},
             Case{at + "h/db?prepared=topsecretword", 2, {"option 'prepared' takes on or off"}},
             Case{at + "h/db?app_role=topsecretword'", 2, {"option 'app_role' takes"}},
             Case{at + "h/db?service=topsecretword", 2, {"option 'service' is not taken"}},
             Case{at + "h/db?connect_timeout=topsecretword", 2, {"option 'connect_timeout' takes"}},
             Case{at + "h/db?options=topsec=retword", 2, {"cannot be read"}},
             Case{"mysql://u:topsecretword@h/db", 2, {"must begin with sqlite: or postgresql://"}},
         }) {
        SCOPED_TRACE(url);
        const auto agents = listAgents(url);
        for (const auto& result : {run({"check", url, "-vvv"}), run({"create", url}), run({"doctor", url}), agents}) {
            EXPECT_EQ(result.exitCode, exitCode) << result.err;
            for (const auto& reason : reasons)
                EXPECT_THAT(result.out + result.err, HasSubstr(reason));
            expectNoSecret(result);
        }
        EXPECT_THAT(agents.err, HasSubstr(exitCode == 2 ? "error 771: " : "error 257: "));
    }
}

/// What stands behind an unencoded & or ?, and a URL in the place of a file.
TEST_P(HubdbServer, AMisplacedPartOfAUrlIsNotRepeated) {
    for (const std::string url : {"postgresql://u@h/db?password=topsec&retword", "postgresql://u:topsec?retword",
                                  "postgresql://u@h/db?password=topsec&retword=x"})
        expectNoSecret(run({"check", url}));
    for (const auto& arguments : {std::vector<std::string>{"load", kWithPassword + "h/db"},
                                  {"load", hub_->url(), kWithPassword + "h/db"},
                                  {"generate", "--clients", kWithPassword + "h/db"}}) {
        auto command = arguments;
        command.insert(command.begin(), VSDK_HUBDB_PATH);
        expectNoSecret(support::runProcess(command, {{"HUBDB_URL", hub_->url()}}));
    }
}

} // namespace
