#pragma once

namespace Zor::Backend::Service {

class Database;

// Creates the tables on a fresh database and applies every later migration step, each in its own transaction.
class Schema {
public:
    // The version a fully migrated database reports.
    static int CurrentVersion();
    // Brings the database up to CurrentVersion(); a no-op on an up-to-date database. Throws DatabaseError.
    static void Migrate(Database& db);
    // The version recorded in the database (0 for a fresh one).
    static int StoredVersion(Database& db);
};

} // namespace Zor::Backend::Service
