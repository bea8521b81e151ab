/*
 * Builds and upgrades the database by running numbered lists of SQL statements, one list per
 * schema version. Migrate reads the stored version, runs each later step in order and records it,
 * so a new database and an old one end with the same tables. It has to run before code that uses
 * those tables. Deleting a user cascades to the rows that hang off it, with two exceptions:
 * `squads.leader_id` has no cascade, and `rooms.host_user_id` is no foreign key, so squads and
 * hosted rooms must be handed over or deleted first.
 */
#include "backend/service/Schema.h"

#include "backend/service/Database.h"
#include "backend/service/Text.h"

#include <array>
#include <string_view>

namespace Zor::Backend::Service {

namespace {

// Step 1: the first schema. Times are INTEGER milliseconds since the epoch (UTC); ids are TEXT. `join_order`
// numbers the members of a squad or room in the order they joined (times can tie).
constexpr std::array<std::string_view, 20> kVersion1 = {
    R"(CREATE TABLE users (
        id TEXT PRIMARY KEY,
        username TEXT NOT NULL COLLATE NOCASE UNIQUE,
        display_name TEXT NOT NULL,
        character_id TEXT NOT NULL,
        created_at INTEGER NOT NULL))",
    R"(CREATE TABLE devices (
        device_id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        secret_hash TEXT NOT NULL,
        created_at INTEGER NOT NULL))",
    R"(CREATE TABLE tokens (
        token_hash TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        expires_at INTEGER NOT NULL,
        created_at INTEGER NOT NULL))",
    "CREATE INDEX tokens_by_user ON tokens(user_id)",
    R"(CREATE TABLE presence (
        user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        state TEXT NOT NULL,
        updated_at INTEGER NOT NULL))",
    R"(CREATE TABLE profiles (
        user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        xp INTEGER NOT NULL DEFAULT 0,
        rank_points INTEGER NOT NULL DEFAULT 0,
        matches_played INTEGER NOT NULL DEFAULT 0,
        wins INTEGER NOT NULL DEFAULT 0,
        kills INTEGER NOT NULL DEFAULT 0,
        updated_at INTEGER NOT NULL))",
    R"(CREATE TABLE match_results (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        result_key TEXT NOT NULL,
        room_id TEXT NOT NULL,
        won INTEGER NOT NULL,
        kills INTEGER NOT NULL,
        placement INTEGER NOT NULL,
        xp_delta INTEGER NOT NULL,
        rank_delta INTEGER NOT NULL,
        created_at INTEGER NOT NULL,
        PRIMARY KEY (user_id, result_key)))",
    R"(CREATE TABLE loadouts (
        user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        head_item_id TEXT NOT NULL,
        face_item_id TEXT NOT NULL,
        torso_item_id TEXT NOT NULL,
        legs_item_id TEXT NOT NULL,
        backpack_item_id TEXT NOT NULL,
        parachute_item_id TEXT NOT NULL,
        updated_at INTEGER NOT NULL))",
    R"(CREATE TABLE owned_items (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        item_id TEXT NOT NULL,
        slot TEXT NOT NULL,
        granted_at INTEGER NOT NULL,
        PRIMARY KEY (user_id, item_id)))",
    R"(CREATE TABLE friendships (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        friend_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_at INTEGER NOT NULL,
        PRIMARY KEY (user_id, friend_id)))",
    R"(CREATE TABLE friend_requests (
        id TEXT PRIMARY KEY,
        sender_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        receiver_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_at INTEGER NOT NULL,
        UNIQUE (sender_id, receiver_id)))",
    "CREATE INDEX friend_requests_by_receiver ON friend_requests(receiver_id)",
    R"(CREATE TABLE squads (
        id TEXT PRIMARY KEY,
        leader_id TEXT NOT NULL REFERENCES users(id),
        created_at INTEGER NOT NULL))",
    R"(CREATE TABLE squad_members (
        squad_id TEXT NOT NULL REFERENCES squads(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
        is_ready INTEGER NOT NULL DEFAULT 0,
        joined_at INTEGER NOT NULL,
        join_order INTEGER NOT NULL,
        PRIMARY KEY (squad_id, user_id)))",
    R"(CREATE TABLE squad_invites (
        id TEXT PRIMARY KEY,
        squad_id TEXT NOT NULL REFERENCES squads(id) ON DELETE CASCADE,
        inviter_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        invitee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        status TEXT NOT NULL,
        expires_at INTEGER NOT NULL,
        created_at INTEGER NOT NULL))",
    "CREATE INDEX squad_invites_by_invitee ON squad_invites(invitee_id)",
    R"(CREATE TABLE rooms (
        id TEXT PRIMARY KEY,
        code TEXT NOT NULL,
        mode TEXT NOT NULL,
        region TEXT NOT NULL,
        ruleset TEXT NOT NULL,
        max_players INTEGER NOT NULL,
        host_user_id TEXT NOT NULL,
        origin TEXT NOT NULL,
        status TEXT NOT NULL,
        created_at INTEGER NOT NULL))",
    "CREATE INDEX rooms_by_code ON rooms(code)",
    R"(CREATE TABLE room_members (
        room_id TEXT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        squad_id TEXT NOT NULL,
        finished INTEGER NOT NULL DEFAULT 0,
        joined_at INTEGER NOT NULL,
        join_order INTEGER NOT NULL,
        PRIMARY KEY (room_id, user_id)))",
    R"(CREATE TABLE matchmaking_queue (
        user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        mode TEXT NOT NULL,
        region TEXT NOT NULL,
        max_players INTEGER NOT NULL,
        queued_at INTEGER NOT NULL,
        refreshed_at INTEGER NOT NULL))",
};

// Step 2: `picked_up` marks a member who has been answered with the room (by a join, a matchmaking join or a
// poll); matchmaking cancel leaves only rooms the player never picked up.
constexpr std::array<std::string_view, 1> kVersion2 = {
    "ALTER TABLE room_members ADD COLUMN picked_up INTEGER NOT NULL DEFAULT 0",
};

// Step 3: the hosted mode. E-mail sign-ins with scrypt password hashes; a sign-in session groups the access
// tokens and the single-use refresh tokens it issued; PKCE codes wait for their exchange. `display_name_key` is the
// case-folded display name that name searches look up. A matchmaking queue row carries the squad and party size of
// a hosted ticket; `used` marks an accepted squad invite whose membership has been taken.
constexpr std::array<std::string_view, 14> kVersion3 = {
    R"(CREATE TABLE email_accounts (
        user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
        email TEXT NOT NULL UNIQUE,
        password_hash TEXT,
        created_at INTEGER NOT NULL))",
    R"(CREATE TABLE auth_sessions (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_at INTEGER NOT NULL))",
    "CREATE INDEX auth_sessions_by_user ON auth_sessions(user_id)",
    R"(CREATE TABLE refresh_tokens (
        token_hash TEXT PRIMARY KEY,
        session_id TEXT NOT NULL REFERENCES auth_sessions(id) ON DELETE CASCADE,
        used INTEGER NOT NULL DEFAULT 0,
        expires_at INTEGER NOT NULL,
        created_at INTEGER NOT NULL))",
    "CREATE INDEX refresh_tokens_by_session ON refresh_tokens(session_id)",
    R"(CREATE TABLE pkce_codes (
        code_hash TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        challenge TEXT NOT NULL,
        redirect_to TEXT NOT NULL,
        expires_at INTEGER NOT NULL))",
    "ALTER TABLE tokens ADD COLUMN session_id TEXT REFERENCES auth_sessions(id) ON DELETE CASCADE",
    "CREATE INDEX tokens_by_session ON tokens(session_id)",
    "ALTER TABLE users ADD COLUMN display_name_key TEXT NOT NULL DEFAULT ''",
    "CREATE INDEX users_by_display_name_key ON users(display_name_key)",
    "ALTER TABLE matchmaking_queue ADD COLUMN squad_id TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE matchmaking_queue ADD COLUMN party_size INTEGER NOT NULL DEFAULT 1",
    "ALTER TABLE squad_invites ADD COLUMN used INTEGER NOT NULL DEFAULT 0",
    "CREATE INDEX squads_by_leader ON squads(leader_id)",
};

// Fills `display_name_key` of the rows written before step 3 (the fold is the service's, not SQL's).
void FillDisplayNameKeys(Database& db)
{
    // Visits every user without a filter, which is enough because the step runs once; on a new
    // database the table is still empty and the loop does nothing.
    for (const auto& row : db.Query("SELECT id, display_name FROM users")) {
        // Row indexes follow the SELECT list (0 is id, 1 is display_name) and the values bind to
        // the question marks in order, so a change to either SQL text must be matched here.
        db.Execute("UPDATE users SET display_name_key = ? WHERE id = ?", {Text::FoldCase(row.Text(1)), row.Text(0)});
    }
}

// Later steps are appended here; a step never changes once released.
const std::array<const std::string_view*, 3> kStepBegin = {kVersion1.data(), kVersion2.data(), kVersion3.data()};
// Runs parallel to `kStepBegin`: the steps are arrays of different lengths, so each is kept as a
// start pointer and a count under the same index. A new step needs an entry in both. If the array
// is enlarged but the count forgotten, it is 0, and the step would be recorded as done without
// running a statement.
const std::array<std::size_t, 3> kStepSize = {kVersion1.size(), kVersion2.size(), kVersion3.size()};

} // namespace

// The version is the number of steps, now 3, so appending a step raises it without a second
// constant to keep in line.
int Schema::CurrentVersion() { return static_cast<int>(kStepBegin.size()); }

// Gives the highest step recorded so far, or 0 before the first. It is not a pure read, since it
// creates the bookkeeping table when that is missing.
int Schema::StoredVersion(Database& db)
{
    // This table stands outside the numbered steps because it must exist before anyone can tell
    // which steps have run; IF NOT EXISTS makes the call repeatable on each start.
    db.Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // MAX over an empty table still returns one row, holding NULL. On a new database the 0
    // therefore comes from reading that NULL as an integer, not from the `rows.empty()` branch.
    const auto rows = db.Query("SELECT MAX(version) FROM schema_version");
    return rows.empty() ? 0 : static_cast<int>(rows.front().Int(0));
}

// Can be called on every start: when the stored version equals the current one, or is higher, the
// loop body never runs, and there is no way back to an older schema.
void Schema::Migrate(Database& db)
{
    // `version` is both the version already reached and the index of the next step. With 1 stored,
    // the loop runs indexes 1 and 2, which lead to versions 2 and 3.
    for (int version = StoredVersion(db); version < CurrentVersion(); ++version) {
        // One transaction per step ties the tables to the version row. If the row were written
        // separately and the program stopped in between, the next start would repeat the step and
        // fail on a CREATE TABLE for a table that already exists.
        db.Transaction([&] {
            const auto* step = kStepBegin[static_cast<std::size_t>(version)];
            // The order inside a step counts: an index follows its table, and `auth_sessions` is
            // created before `tokens` gets a column that refers to it. Columns added later as NOT
            // NULL carry a default, because rows may already exist.
            for (std::size_t i = 0; i < kStepSize[static_cast<std::size_t>(version)]; ++i) {
                db.Execute(step[i]);
            }
            // Only the step to version 3 needs data work besides its SQL. It has to follow the
            // statements, since they add the column that it fills, and it belongs in the same
            // transaction so that version 3 is not recorded with blank keys.
            if (version + 1 == 3) {
                FillDisplayNameKeys(db);
            }
            // Adds a row instead of updating one, so a database built from nothing ends with the
            // rows 1, 2 and 3; this is why the stored version is read with MAX.
            db.Execute("INSERT INTO schema_version (version) VALUES (?)", {static_cast<std::int64_t>(version + 1)});
        });
    }
}

} // namespace Zor::Backend::Service
