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

Exit codes:
  0  done
  1  the database reported a failure, or check or doctor found one
  2  the command line is wrong
  3  the database's file or the estate's does not exist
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
    std::string url; ///< or the file, when the command takes one and nothing else is given
    std::string file;
    bool takesFile = false;
    EstateSize size;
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

/// Reads the command line. Throws a tools::CommandError; a text is the whole answer to --help or --version.
std::string parse(int argc, char** argv, Request& request) {
    CLI::App app("Makes, checks, upgrades, fills and inspects a hub database.", "hubdb");
    app.set_version_flag("--version", std::string("hubdb ") + tools::version());
    app.footer(kFooter);
    app.fallthrough();
    app.require_subcommand(0, 1); // that there is one is asked below, in clearer words
    app.add_option("--db", request.db, "The hub database");
    app.add_flag("-v,--verbose", request.verbosity, "Log to standard error; -vv and -vvv log more");

    const auto addCommand = [&](const char* name, const char* what) {
        CLI::App* const command = app.add_subcommand(name, what);
        command->add_option("URL", request.url, "The hub database")->type_name("");
        return command;
    };
    addCommand("create", "Make a hub database and its password key")->callback([&] {
        request.command = createDatabase;
    });
    addCommand("check", "Compare the schema with what this version expects")->callback([&] {
        request.command = checkDatabase;
    });
    addCommand("upgrade", "Bring an older hub database to this version")->callback([&] {
        request.command = upgradeDatabase;
    });
    CLI::App* const load = addCommand("load", "Add the rows of an estate, all or none (docs/estate.md)");
    load->add_option("FILE", request.file, "The estate, in JSON")->type_name("");
    load->footer(std::string(kBulkFooter) + kFooter);
    load->callback([&] {
        request.takesFile = true;
        request.command = [&](const hubdb::DatabaseUrl& url) { return loadEstate(url, request.file); };
    });
    CLI::App* const generate = addCommand("generate", "Fill an empty hub database with a believable estate");
    generate->footer(std::string(kBulkFooter) + kFooter);
    constexpr int kMost = 10'000'000;
    addNumber(generate, "--clients", request.size.clients, 1, kMost, "Clients beside the hub server")->required();
    addNumber(generate, "--seed", request.size.seed, 0, std::numeric_limits<int>::max(),
              "The same seed makes the same estate; by default 1");
    addNumber(generate, "--jobs", request.size.jobs, 0, kMost,
              "Jobs, one in ten running; by default one for each client");
    addNumber(generate, "--sessions", request.size.sessions, 0, kMost,
              "Login sessions, expired long ago; by default 10");
    generate->callback(
        [&] { request.command = [&](const hubdb::DatabaseUrl& url) { return generateEstate(url, request.size); }; });
    addCommand("doctor", "Look for what may be wrong")->callback([&] { request.command = doctorDatabase; });

    std::string information = tools::parseCommandLine(app, argc, argv);
    if (information.empty() && !request.command)
        throw tools::CommandError(tools::kExitUsage, "the command is missing: see hubdb --help");
    return information;
}

hubdb::DatabaseUrl databaseOf(Request& request) {
    if (request.takesFile && request.file.empty())
        request.file.swap(request.url);
    if (request.takesFile && request.file.empty())
        throw tools::CommandError(tools::kExitUsage, "the file is missing");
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
