#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "db/engines/UrlOptions.h"
#include "db/engines/postgres/PostgresHosts.h"

namespace hubdb {

namespace {

struct FreeOptions {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using ConninfoOptions = std::unique_ptr<PQconninfoOption, FreeOptions>;

/// The options of libpq that the conninfo text sets, among all that there are. Null when it cannot be read: the
/// client library's own words might repeat a password.
ConninfoOptions readConninfo(const std::string& conninfo) {
    char* words = nullptr;
    ConninfoOptions options(PQconninfoParse(conninfo.c_str(), &words));
    PQfreemem(words);
    return options;
}

std::string ownUserName() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    return found == nullptr ? "" : found->pw_name;
}

std::vector<std::string> commaList(const std::string& text) {
    std::vector<std::string> parts{""};
    for (const char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool isPort(const std::string& text) {
    int port = 0;
    const char* const end = text.data() + text.size();
    const auto [at, failure] = std::from_chars(text.data(), end, port);
    return text.empty() || (failure == std::errc() && at == end && port >= 1 && port <= 65535);
}

bool isRoleName(const std::string& text) {
    return !text.empty() && text.size() < 64 && text != "public" && text != "none" &&
           text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

std::string setOwnOption(DatabaseUrl& url, const UrlOption& option, bool& known) {
    known = true;
    if (const auto common = setCommonOption(url, option))
        return *common;
    if (option.name == "prepared") {
        url.engineOptions[option.name] = option.value;
        return option.value == "on" || option.value == "off" ? "" : "takes on or off";
    }
    if (option.name == "app_role") {
        url.engineOptions[option.name] = option.value;
        return isRoleName(option.value) ? "" : "takes the name of one role: lower-case letters, digits and underscores";
    }
    known = false;
    return "";
}

/// What libpq would ask the environment for. Where the URL says nothing the library decides, not a variable.
constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {
    {"application_name", "libvsdkdb"},
    {"channel_binding", "prefer"},
    {"client_encoding", "UTF8"},
    {"gssencmode", "disable"},
    {"krbsrvname", "postgres"},
    {"sslcompression", "0"},
    {"sslmode", "prefer"},
    {"sslsni", "1"},
    {"ssl_min_protocol_version", "TLSv1.2"},
};

} // namespace

std::string engineOption(const DatabaseUrl& url, const std::string& name) {
    const auto found = url.engineOptions.find(name);
    return found == url.engineOptions.end() ? std::string() : found->second;
}

std::vector<PostgresHost> postgresHosts(const DatabaseUrl& url) {
    const auto names = commaList(engineOption(url, "host"));
    const auto addresses = commaList(engineOption(url, "hostaddr"));
    const auto ports = commaList(engineOption(url, "port"));
    std::vector<PostgresHost> hosts(std::max(names.size(), addresses.size()));
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        PostgresHost& host = hosts[i];
        host.name = i < names.size() ? names[i] : "";
        host.address = i < addresses.size() ? addresses[i] : "";
        host.port = ports[ports.size() == 1 ? 0 : i];
    }
    return hosts;
}

std::string PostgresHost::words() const {
    const std::string where = !name.empty() ? name : !address.empty() ? address : "the local socket";
    return port.empty() ? where : where + ":" + port;
}

std::string postgresConninfo(const DatabaseUrl& url, const PostgresHost& host, const std::string& sessionAttributes) {
    auto values = url.engineOptions;
    values["host"] = host.name;
    values["hostaddr"] = host.address;
    values["port"] = host.port;
    values["target_session_attrs"] = sessionAttributes;
    values["client_encoding"] = "UTF8";
    for (const auto& [keyword, value] : kDefaults)
        values.try_emplace(std::string(keyword), value);
    if (values["user"].empty())
        values["user"] = ownUserName();
    if (values["dbname"].empty())
        values["dbname"] = values["user"];

    std::string conninfo;
    const auto known = readConninfo("");
    for (const auto* option = known.get(); option->keyword != nullptr; ++option) {
        const auto value = values.find(option->keyword);
        // An option that is there and empty keeps libpq from asking the environment.
        if (value == values.end() && (option->envvar == nullptr || std::string_view(option->keyword) == "service"))
            continue;
        conninfo += std::string(option->keyword) + "='";
        for (const char c : value == values.end() ? std::string() : value->second)
            (conninfo += c == '\'' || c == '\\' ? "\\" : "") += c;
        conninfo += "' ";
    }
    return conninfo;
}

bool parsePostgresUrl(std::string_view rest, DatabaseUrl& url, std::string& error) {
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    const std::size_t at = rest.find('@');
    if (at != std::string_view::npos && (at > authorityEnd || rest.find('@', at + 1) != std::string_view::npos)) {
        error = "the database URL cannot be read: in a user's name or password, @ is written as %40, / as %2F, ? as "
                "%3F and % as %25";
        return false;
    }
    const std::size_t question = std::min(rest.find('?'), rest.size());
    std::string forLibpq = "postgresql://" + std::string(rest.substr(0, question));
    const auto known = readConninfo("");
    char between = '?';
    for (const auto& option : urlOptions(rest.substr(std::min(question + 1, rest.size())))) {
        bool own = false;
        std::string wrong = setOwnOption(url, option, own);
        if (!own) {
            bool libpqs = option.name == "ssl"; // a form of another client that libpq reads too
            for (const auto* one = known.get(); one->keyword != nullptr; ++one)
                libpqs = libpqs || option.name == one->keyword;
            if (!libpqs) { // its name may be a piece of a secret
                error = "the database URL has an option that is neither libpq's nor one of pool, pool_ms, connect_ms, "
                        "lock_ms, statement_ms, key, prepared, app_role";
                return false;
            }
            if (option.name == "replication" || option.name == "service")
                wrong = "is not taken: write what it stands for";
            (forLibpq += between) += option.text;
            between = '&';
        }
        if (!wrong.empty()) {
            error = optionError(option, wrong);
            return false;
        }
    }
    const auto options = readConninfo(forLibpq);
    if (options == nullptr) {
        error =
            "the database URL cannot be read: it must be postgresql://USER:PASSWORD@HOST:PORT/DATABASE?OPTION=VALUE "
            "with special characters percent-encoded";
        return false;
    }
    for (const auto* option = options.get(); option->keyword != nullptr; ++option)
        if (option->val != nullptr)
            url.engineOptions[option->keyword] = option->val;
    const auto value = [&url](const char* name) { return engineOption(url, name); };
    constexpr std::pair<const char*, std::string_view> kChoices[] = {
        {"sslmode", " disable allow prefer require verify-ca verify-full "},
        {"target_session_attrs", " any read-write read-only primary standby prefer-standby "}};
    for (const auto& [name, choices] : kChoices)
        if (const auto chosen = value(name);
            !chosen.empty() && choices.find(" " + chosen + " ") == std::string_view::npos) {
            error = optionError({"", name, ""}, "takes one of" + std::string(choices.substr(0, choices.size() - 1)));
            return false;
        }
    const auto ports = commaList(value("port"));
    const std::size_t names = commaList(value("host")).size();
    const std::size_t addresses = commaList(value("hostaddr")).size();
    const std::size_t hosts = std::max(names, addresses);
    if (!std::ranges::all_of(ports, isPort) || (ports.size() != 1 && ports.size() != hosts)) {
        error = "the database URL's port is no number from 1 to 65535, or not one for all hosts or for each";
        return false;
    }
    if ((names != hosts && !value("host").empty()) || (addresses != hosts && !value("hostaddr").empty())) {
        error = "the database URL's host and hostaddr list different numbers of hosts";
        return false;
    }
    if (const std::string seconds = value("connect_timeout"); !seconds.empty()) {
        const UrlOption limit{"", "connect_ms", seconds + "000"};
        if (const auto wrong = setCommonOption(url, limit); seconds != "0" && !wrong->empty()) {
            error = optionError({"", "connect_timeout", ""}, "takes whole seconds");
            return false;
        }
    }
    for (const auto& host : postgresHosts(url))
        url.name += (url.name.empty() ? "" : ", ") + host.words();
    const std::string database = value("dbname").empty() ? value("user") : value("dbname");
    url.name = (database.empty() ? "the hub database" : "database " + database) + " at " + url.name;
    return true;
}

} // namespace hubdb
