/*
 * Generates the receiving half of a transport class, so that an event and the two overrides that
 * expose it come from a single line. The implementation raises the event member when a record
 * arrives, while subscribers go through the interface and keep a token for removal. The expanding
 * class must have Handler and the record types in scope, since this header includes neither.
 */
#pragma once
// ZOR_NETWORK_TRANSPORT_EVENTS: inside an INetworkTransport implementation, declares the fourteen received-record
// events as public engine::Event members (SnapshotReceived, FireReceived, ...) with the interface's Add/Remove pairs.
#include <utility>

#include "engine/core/Event.h"

// SeatReceived, for example, yields the event SeatReceived plus AddSeatReceived and
// RemoveSeatReceived. Because of override, a name or record type that the interface does not
// declare fails to compile.
#define ZOR_NETWORK_TRANSPORT_EVENT(Name, Record)                                                            \
  engine::Event<const Record&> Name;                                                                         \
  engine::EventToken Add##Name(Handler<Record> handler) override { return Name.Add(std::move(handler)); } \
  void Remove##Name(engine::EventToken token) override { Name.Remove(token); }

// Sets no access specifier, so the members take the access in force where it is expanded.
#define ZOR_NETWORK_TRANSPORT_EVENTS                                                     \
  ZOR_NETWORK_TRANSPORT_EVENT(SnapshotReceived, NetworkPlayerSnapshot)                   \
  ZOR_NETWORK_TRANSPORT_EVENT(FireReceived, NetworkFireEvent)                            \
  ZOR_NETWORK_TRANSPORT_EVENT(DamageReceived, NetworkDamageEvent)                        \
  ZOR_NETWORK_TRANSPORT_EVENT(ThrowableReceived, NetworkThrowableEvent)                  \
  ZOR_NETWORK_TRANSPORT_EVENT(ThrowableDetonateReceived, NetworkThrowableDetonateEvent)  \
  ZOR_NETWORK_TRANSPORT_EVENT(VehicleReceived, NetworkVehicleSnapshot)                   \
  ZOR_NETWORK_TRANSPORT_EVENT(SeatReceived, NetworkSeatEvent)                            \
  ZOR_NETWORK_TRANSPORT_EVENT(LootClaimReceived, NetworkLootClaimEvent)                  \
  ZOR_NETWORK_TRANSPORT_EVENT(LootDropReceived, NetworkLootDropEvent)                    \
  ZOR_NETWORK_TRANSPORT_EVENT(AppearanceReceived, NetworkAppearanceEvent)                \
  ZOR_NETWORK_TRANSPORT_EVENT(MatchStateReceived, NetworkMatchState)                     \
  ZOR_NETWORK_TRANSPORT_EVENT(EliminationReceived, NetworkEliminationEvent)              \
  ZOR_NETWORK_TRANSPORT_EVENT(BotAuthorityReceived, NetworkBotAuthorityEvent)            \
  ZOR_NETWORK_TRANSPORT_EVENT(WorldStateReceived, NetworkWorldState)
