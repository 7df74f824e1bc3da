#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>

#include "common/CommandLine.h"
#include "common/Database.h"
#include "common/Tool.h"
#include "db/HubSchema.h"
#include "hubdb/Commands.h"
#include "hubdb/Generate.h"
#include "hubdb/Load.h"
#include "hubdb/Users.h"

namespace {

constexpr const char* kFooter =
    R"(URL is sqlite:PATH or postgresql://USER:PASSWORD@HOST:PORT/DATABASE, either with ?option=value&... behind it; it may also
be given with --db, which may stand before or after the command, or in the environment's HUBDB_URL.

Examples:
  hubdb create sqlite:hub.db
  hubdb load sqlite:hub.db examples/estate.json
  hubdb generate sqlite:big.db --clients 100000 --seed 7
  HUBDB_URL=sqlite:hub.db hubdb doctor
  hubdb create 'postgresql://hub_owner@db1/hub?app_role=hub_app&key=hub.key'
  hubdb user add sqlite:hub.db alice
  hubdb param set sqlite:hub.db VSDKSessionTimeOut 1800

Exit codes:
  0  done
  1  the database reported a failure, or check or doctor found one
  2  the command line is wrong
  3  the database's file, the estate's, the user, the client or the parameter does
     not exist
  4  the data given are wrong; nothing was changed)";

/// In front of the footer of the commands that add rows.
constexpr const char* kBulkFooter =
    R"(All rows are one transaction. Of a file whose journal is not wal, those that SQLite's page cache cannot hold lock the
database until the end, and whoever reads it meanwhile gets "busy" after lock_ms.

)";

/// What a command line asks for.
struct Request {
    std::string db;
    int verbosity = 0;
    std::string url; ///< or the first operand, where a command line has as many arguments as the command has operands
    std::vector<std::string> operands;
    std::vector<std::string> operandNames; ///< of the command that is given
    EstateSize size;
    NewUser user;
    VisibleJobs visible;
    tools::PasswordSource password;
    std::function<Answer(const hubdb::DatabaseUrl& url)> command;
};

CLI::Option* addNumber(CLI::App* command, const std::string& name, int& value, int least, int most, const char* what) {
    // Read strictly: the parser's own reading takes 010 for 8.
    return command
        ->add_option_function<std::string>(
            name,
            [name, &value, least, most](const std::string& text) {
                const auto number = tools::parseId(text);
                if (!number || *number < least || *number > most)
                    throw tools::CommandError(tools::kExitUsage,
                                              name + ": \"" + tools::shown(text) + "\" is not a whole number from " +
                                                  std::to_string(least) + " to " + std::to_string(most));
                value = *number;
            },
            what)
        ->type_name("NUMBER");
}

/// What a command takes beside the database.
struct Operand {
    const char* name;
    const char* about;
};
constexpr std::size_t kOperandsMost = 2;

/// The command of the innermost subcommand that is given.
const CLI::App& givenCommand(const CLI::App& app) {
    const auto given = app.get_subcommands();
    return given.empty() ? app : givenCommand(*given.front());
}

/// Where the database is not among the arguments, the first of them is the first operand.
void settleOperands(const CLI::App& app, Request& request) {
    const CLI::App& command = givenCommand(app);
    const auto isGiven = [&command](const std::string& name) { return command.get_option(name)->count() > 0; };
    auto& names = request.operandNames;
    if (names.empty() || isGiven(names.back()))
        return;
    if (tools::isDatabaseUrl(request.url))
        throw tools::CommandError(tools::kExitUsage, names.back() + " is missing: see --help");
    for (std::size_t i = names.size(); i-- > 0;) {
        if (!isGiven(i == 0 ? "URL" : names[i - 1]))
            throw tools::CommandError(tools::kExitUsage, names[i] + " is missing: see --help");
        request.operands[i].swap(i == 0 ? request.url : request.operands[i - 1]);
    }
}

/// Reads the command line. Throws a tools::CommandError; a text is the whole answer to --help or --version.
std::string parse(int argc, char** argv, Request& request) {
    CLI::App app("Makes, checks, upgrades, fills and inspects a hub database.", "hubdb");
    app.set_version_flag("--version", std::string("hubdb ") + tools::version());
    app.footer(kFooter);
    app.fallthrough();
    app.require_subcommand(0, 1); // that there is one is asked below, in clearer words
    app.add_option("--db", request.db, "The hub database");
    app.add_flag("-v,--verbose", request.verbosity, "Log to standard error; -vv and -vvv log more");

    const auto& operands = request.operands;
    request.operands.resize(kOperandsMost);
    // A command, what it takes beside the database, and what it does.
    const auto addCommand = [&request](CLI::App& parent, const char* name, const char* what,
                                       const std::vector<Operand>& taken,
                                       const std::function<Answer(const hubdb::DatabaseUrl&)>& run) {
        CLI::App* const command = parent.add_subcommand(name, what);
        command->add_option("URL", request.url, "The hub database")->type_name("");
        std::vector<std::string> names;
        for (const auto& [operand, about] : taken) {
            command->add_option(operand, request.operands[names.size()], about)->type_name("");
            names.emplace_back(operand);
        }
        command->callback([&request, run, names] {
            request.command = run;
            request.operandNames = names;
        });
        return command;
    };
    addCommand(app, "create", "Make a hub database and its password key", {}, createDatabase);
    addCommand(app, "check", "Compare the schema with what this version expects", {}, checkDatabase);
    addCommand(app, "upgrade", "Bring an older hub database to this version", {}, upgradeDatabase);
    CLI::App* const load = addCommand(app, "load", "Add the rows of an estate, all or none (docs/estate.md)",
                                      {{"FILE", "The estate, in JSON"}},
                                      [&](const hubdb::DatabaseUrl& url) { return loadEstate(url, operands[0]); });
    load->footer(std::string(kBulkFooter) + kFooter);
    CLI::App* const generate =
        addCommand(app, "generate", "Fill an empty hub database with a believable estate", {},
                   [&](const hubdb::DatabaseUrl& url) { return generateEstate(url, request.size); });
    generate->footer(std::string(kBulkFooter) + kFooter);
    constexpr int kMost = 10'000'000;
    addNumber(generate, "--clients", request.size.clients, 1, kMost, "Clients beside the hub server")->required();
    addNumber(generate, "--seed", request.size.seed, 0, std::numeric_limits<int>::max(),
              "The same seed makes the same estate; by default 1");
    addNumber(generate, "--jobs", request.size.jobs, 0, kMost,
              "Jobs, one in ten running; by default one for each client");
    addNumber(generate, "--sessions", request.size.sessions, 0, kMost,
              "Login sessions, expired long ago; by default 10");
    addCommand(app, "doctor", "Look for what may be wrong", {}, doctorDatabase);

    CLI::App& user = *app.add_subcommand("user", "Users, who log in with vcommand")->require_subcommand(1);
    const Operand login{"LOGIN", "The user's login name"};
    const auto asksPassword = [&request](CLI::App* command) {
        auto* const file = command->add_option("--password-file", request.password.file,
                                               "Read the password from this file, which holds one line");
        command->add_flag("--password-stdin", request.password.standardInput, "Read it from standard input")
            ->disable_flag_override()
            ->excludes(file);
        return command;
    };
    CLI::App* const add = asksPassword(
        addCommand(user, "add", "Add a user; asks for the password", {login}, [&](const hubdb::DatabaseUrl& url) {
            request.user.login = operands[0];
            return addUser(url, request.user, request.password);
        }));
    add->add_option("--name", request.user.name, "The user's name; by default the login");
    add->add_option("--description", request.user.description, "What is worth knowing about the user");
    asksPassword(
        addCommand(user, "passwd", "Change a user's password, and end the user's sessions", {login},
                   [&](const hubdb::DatabaseUrl& url) { return setUserPassword(url, operands[0], request.password); }));
    addCommand(user, "disable", "Let a user log in no more, and end the user's sessions", {login},
               [&](const hubdb::DatabaseUrl& url) { return enableUser(url, operands[0], false); });
    addCommand(user, "enable", "Let a disabled user log in again", {login},
               [&](const hubdb::DatabaseUrl& url) { return enableUser(url, operands[0], true); });
    CLI::App* const jobs =
        addCommand(user, "jobs", "Show or set whose jobs a user may see", {login},
                   [&](const hubdb::DatabaseUrl& url) { return setVisibleJobs(url, operands[0], request.visible); });
    auto* const clients = jobs->add_option("--client", request.visible.clients,
                                           "Those of this client, by id or name, and no others; may be repeated")
                              ->allow_extra_args(false);
    auto* const all = jobs->add_flag("--all", request.visible.all, "Those of all clients")
                          ->disable_flag_override()
                          ->excludes(clients);
    jobs->add_flag("--none", request.visible.none, "None")->disable_flag_override()->excludes(clients)->excludes(all);
    addCommand(user, "list", "All users", {}, listUsers);

    CLI::App& param = *app.add_subcommand("param", "Global parameters (docs/sessions.md)")->require_subcommand(1);
    const Operand name{"NAME", "The parameter's name"};
    addCommand(param, "set", "Set a parameter", {name, {"VALUE", "Its value"}},
               [&](const hubdb::DatabaseUrl& url) { return setParameter(url, operands[0], operands[1]); });
    addCommand(param, "get", "Print a parameter's value", {name},
               [&](const hubdb::DatabaseUrl& url) { return getParameter(url, operands[0]); });
    addCommand(param, "unset", "Remove a parameter", {name},
               [&](const hubdb::DatabaseUrl& url) { return unsetParameter(url, operands[0]); });
    addCommand(param, "list", "All parameters", {}, listParameters);

    std::string information = tools::parseCommandLine(app, argc, argv);
    if (information.empty() && !request.command)
        throw tools::CommandError(tools::kExitUsage, "the command is missing: see hubdb --help");
    if (information.empty())
        settleOperands(app, request);
    return information;
}

hubdb::DatabaseUrl databaseOf(const Request& request) {
    if (!request.url.empty() && !request.db.empty())
        throw tools::CommandError(tools::kExitUsage, "the database is given twice");
    const auto url = tools::databaseUrl(request.url.empty() ? request.db : request.url);
    if (!url)
        throw tools::CommandError(tools::kExitUsage, "no database: give its URL, or set HUBDB_URL");
    return tools::parseDatabaseUrl(*url);
}

Answer answerTo(int argc, char** argv) {
    Request request;
    const std::string information = parse(argc, argv, request);
    if (!information.empty())
        return {information};
    tools::logToStandardError(request.verbosity);
    return request.command(databaseOf(request));
}

int run(int argc, char** argv) {
    Answer answer;
    try {
        answer = answerTo(argc, argv);
    } catch (const tools::CommandError& failure) {
        std::cerr << "hubdb: " << tools::escaped(failure.what()) << "\n";
        answer.exitCode = failure.exitCode;
    }
    tools::logToStandardError(0);
    if (!tools::writeOutput(answer.text)) {
        std::cerr << "hubdb: cannot write the output: " << std::strerror(errno) << "\n";
        return tools::kExitFailed;
    }
    return answer.exitCode;
}

} // namespace

int main(int argc, char** argv) {
    tools::prepareProcess();
    try {
        return run(argc, argv);
    } catch (const std::exception& unexpected) { // no memory, for one
        std::cerr << "hubdb: " << tools::escaped(unexpected.what()) << "\n";
        return tools::kExitFailed;
    }
}
