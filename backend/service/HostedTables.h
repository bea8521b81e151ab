#pragma once

#include "backend/service/HostedQuery.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Zor::Backend::Service {

class AccountService;
class Clock;
class Database;
class RoomService;
class SquadService;
struct ServiceSettings;

// The hosted mode's tables: allow-listed views of the game's own data, read and written with the query grammar
// of HostedQuery (values always bound, never part of SQL text). One matchmaking and one set of squads serve both
// modes: a ticket is the caller's queue row, rooms and members are the game's, "app_runtime_config" the runtime
// settings, "player_directory" each account's published name and soldier.
//
// Row rules: a caller writes only its own ticket, directory row, memberships and ready flag; leader and inviter
// ids are the caller's; the game API's squad rules hold; a membership is taken only by a leader into its empty
// squad or once per accepted invitation; an invitation is changed only by its invitee, from pending to accepted
// or declined. Reads see the caller's rows, squad and invitations (the directory: every account). GET answers a
// bare array, an insert 201 (the rows with "return=representation"), a change 204; PATCH and DELETE need a
// filter. Refusals are ApiError; the caller runs each request in one transaction.
class HostedTables {
public:
    HostedTables(Database& db, const Clock& clock, const ServiceSettings& settings, AccountService& accounts,
                 RoomService& rooms, SquadService& squads);

    struct Result {
        int status = 200;
        // JSON text; empty for 204 and minimal inserts.
        std::string body;
    };

    // One table request of the signed-in `userId`.
    Result Handle(const std::string& method, const std::string& table, const HostedQuery& query,
                  const HostedPrefer& prefer, const std::string& body, const std::string& userId);

private:
    Result Read(const std::string& table, const HostedQuery& query, const std::string& userId);
    Result Insert(const std::string& table, const HostedQuery& query, const HostedPrefer& prefer,
                  const std::string& body, const std::string& userId);
    Result Patch(const std::string& table, const HostedQuery& query, const std::string& body,
                 const std::string& userId);
    Result Delete(const std::string& table, const HostedQuery& query, const std::string& userId);
    Result RuntimeConfig(const HostedQuery& query);

    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
    AccountService& accounts_;
    RoomService& rooms_;
    SquadService& squads_;
};

} // namespace Zor::Backend::Service
