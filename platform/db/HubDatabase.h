#pragma once

#include <cstdint>
#include <string>

#include "PlatformExport.h"

/// What the process's database did since it was connected, counted exactly.
struct HubDatabaseStatistics {
    std::uint64_t statementsExecuted; ///< statements run, transaction control not counted
    std::uint64_t statementsPrepared; ///< statements compiled by the engine
    std::uint64_t rowsRead;           ///< rows that the engine gave
    std::uint64_t connectionsOpened;
    std::uint64_t roundTrips; ///< waits for a server's answer, transaction control included; 0 without a server
};

/// The hub database of this process: every class of the library reads and writes it.
///
/// connect() once before the first use and disconnect() at the end; any thread may use the library in between, each
/// operation on a connection of the pool that it holds only as long as it runs.
///
/// Fork while no operation is under way and no other thread is in the library, and the child gets connections of its
/// own when it first uses it. What the parent had under way fails in the child; on SQLite, where a child cannot tell
/// its parent's locks from its own, everything fails there with kDbNotConnected, as it does with a write-ahead log.
///
///     sqlite:PATH[?option=value&...]     a database file on this machine, made by `hubdb create`
///     postgresql://USER:PASSWORD@HOST:PORT,HOST:PORT.../DATABASE[?option=value&...]
///                                        a server; every form and option that libpq reads, save service and
///                                        replication
///
///     pool=8               connections at most, 2 to 1000
///     pool_ms=30000        how long an operation waits for a free one
///     lock_ms=10000        how long it waits for somebody else's lock
///     statement_ms=60000   how long one statement may run; 0: as long as it takes
///     key=PATH             the key of stored passwords; by default PATH.key of a file, none of a server
///     journal=wal          SQLite's journal, wal or truncate; by default the safe one
///     connect_ms=10000     a server: how long connecting may take, all hosts together
///     prepared=off         a server behind a proxy that changes the connection from transaction to transaction
///     app_role=NAME        a server: whom `hubdb create` grants what the application needs
///
/// A write-ahead log is safe with SQLite 3.51.3, 3.50.7 or 3.44.6 and later in their lines; older versions may lose
/// commits with it. Connecting brings the file to the journal that the URL asks for, so all URLs of one file must
/// agree.
///
/// Of a server's several hosts the one that takes writes is used (target_session_attrs says otherwise), so that an
/// operation after a failover finds the new primary. What the URL does not say no environment variable of libpq says
/// for it. docs/operations.md tells more.
class VSDKPLATFORM_API HubDatabase {
  public:
    /// Connects, checks that there is a hub database of this version, and replaces the database that was connected
    /// before. 0, or a negative status of db/DBStatus.h and `error` in one line, without secrets.
    static int connect(const std::string& url, std::string& error);
    /// Closes the connections: at once those that are idle, the others when their operation ends. Operations that
    /// begin later fail.
    static void disconnect();

    /// This thread's last failure of the database or of what its stored passwords need, 0 if there was none since the
    /// last clearLastFailure(), and its words: how a host tells a list that is empty from one whose read failed, and a
    /// password that is wrong from one that could not be compared. Of a transaction: what failed it first.
    static int lastFailure(std::string& words);
    static void clearLastFailure();

    /// All zero when nothing is connected.
    static HubDatabaseStatistics statistics();
};
