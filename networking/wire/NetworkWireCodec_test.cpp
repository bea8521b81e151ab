/*
 * Pins the wire text of the network records and checks that the codec's different ways of reading
 * and writing agree with each other. The first tests compare encoded records with literal JSON and
 * cover the lenient and strict rules, with the appearance's null items apart. The later ones take
 * the plain two-step path, record text first and envelope second, as the reference for the
 * scratch, direct, reusing and escaped variants. For the escaped reads, messages are generated
 * from a fixed seed, randomly edited and passed through both paths, which must give the same
 * verdict and the same record.
 */
#include "networking/wire/NetworkWireCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkEnvelope.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkServerCombatShot.h"
#include "networking/NetworkServerCombatState.h"
#include "networking/NetworkSnapshotBatch.h"
#include "networking/NetworkThrowableDetonateEvent.h"
#include "networking/NetworkThrowableEvent.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/NetworkWorldState.h"
#include "networking/NetworkZoneProbe.h"

namespace Zor::Networking {
namespace {

using Codec = NetworkWireCodec;

// The fields hold values whose text is easy to get wrong: quotes inside an id, negative and
// fractional numbers, floats such as 0.1 with no exact binary form, and a time with milliseconds.
NetworkPlayerSnapshot GoldenSnapshot() {
  NetworkPlayerSnapshot s;
  s.playerId = "user-1";
  s.matchId = "room \"7\"";
  s.position = {1.5f, 2.0f, -3.25f};
  s.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  s.velocity = {0.1f, 0.0f, -80.0f};
  s.stance = 2;
  s.aiming = true;
  // 0x40000000 is 1073741824, and with 16 and 1 added the JSON must show 1073741841, so a high bit
  // has to survive as a plain integer.
  s.actionFlags = 0x40000000 | 16 | 1;
  s.health = 87.5f;
  s.armor = 20.0f;
  s.alive = true;
  s.dropState = 3;
  s.sentAt = 1735689600.123;
  return s;
}

// The adjacent literals join into one line without white space. Whole floats carry no decimal
// point (2.0f is written as 2), and the others use the short form that reads back to the same
// float, so 0.1f is 0.1.
constexpr const char* kGoldenSnapshotJson =
    R"({"playerId":"user-1","matchId":"room \"7\"","position":{"x":1.5,"y":2,"z":-3.25},)"
    R"("rotation":{"x":0,"y":0.70710677,"z":0,"w":0.70710677},"velocity":{"x":0.1,"y":0,"z":-80},"stance":2,)"
    R"("aiming":true,"actionFlags":1073741841,"health":87.5,"armor":20,"alive":true,"dropState":3,)"
    R"("sentAt":1735689600.123})";

TEST(NetworkWireCodecTest, SnapshotRecordAndEnvelopeAreGolden) {
  EXPECT_EQ(Codec::Encode(GoldenSnapshot()), kGoldenSnapshotJson);
  // The record text is escaped once more inside the envelope: the quote in the match id has one
  // backslash in the record and three here, two for the escaped backslash and one for the quote.
  const std::string envelope = Codec::EncodeMessage("snapshot", GoldenSnapshot());
  EXPECT_EQ(envelope,
            R"({"type":"snapshot","payload":"{\"playerId\":\"user-1\",\"matchId\":\"room \\\"7\\\"\",)"
            R"(\"position\":{\"x\":1.5,\"y\":2,\"z\":-3.25},)"
            R"(\"rotation\":{\"x\":0,\"y\":0.70710677,\"z\":0,\"w\":0.70710677},)"
            R"(\"velocity\":{\"x\":0.1,\"y\":0,\"z\":-80},\"stance\":2,\"aiming\":true,)"
            R"(\"actionFlags\":1073741841,\"health\":87.5,\"armor\":20,\"alive\":true,\"dropState\":3,)"
            R"(\"sentAt\":1735689600.123}"})");
  // The envelope is an ordinary record too: the plain writer gives the same text.
  EXPECT_EQ(envelope, engine::ToJson(NetworkEnvelope{"snapshot", kGoldenSnapshotJson}));

  // The way back: the envelope gives up the exact record text, and the record read from it encodes
  // to that text again, so neither step loses a digit.
  NetworkEnvelope parsed;
  ASSERT_TRUE(Codec::Decode(envelope, parsed));
  EXPECT_EQ(parsed.type, "snapshot");
  EXPECT_EQ(parsed.payload, kGoldenSnapshotJson);
  NetworkPlayerSnapshot back;
  ASSERT_TRUE(Codec::DecodeStrict(parsed.payload, back));
  EXPECT_EQ(Codec::Encode(back), kGoldenSnapshotJson);
  // Compared without a tolerance, because the written decimal has to read back to the very same
  // double.
  EXPECT_EQ(back.sentAt, 1735689600.123);
}

// The records are filled by position, so the values follow the declaration order, and the literals
// name the key each one must appear under. Moving, renaming or adding a field changes the wire
// text and shows up here.
TEST(NetworkWireCodecTest, EveryRecordWritesEveryFieldInOrder) {
  NetworkFireEvent fire{"a", {1, 2, 3}, {0, 0, 1}, 1, 1735689600.123};
  NetworkDamageEvent damage{"zone", "b", 2.5f, {4, 5, 6}, "frag", "throw:a:0123456789ab", 1735689600.5};
  NetworkThrowableEvent thrown{"a", "throw:a:0123456789ab", 0, {1, 1, 1}, {0, 5, 9}, 4.5f, 1.0};
  NetworkThrowableDetonateEvent detonate{"a", "throw:a:0123456789ab", 2, {7, 0, 7}, 2.0};
  NetworkVehicleSnapshot vehicle{"car-1", "a", {1, 0, 2}, {0, 0, 0, 1}, {3, 0, 0}, 3.0};
  // The two flags differ, so exchanging seated and accepted would change the text.
  NetworkSeatEvent seat{"a", "car-1", true, false, 4.0};
  NetworkLootClaimEvent claim{"a", "chest-open:9", true, 12.25};
  // The empty muzzle and grip ids must appear as "". The generic writer neither leaves out an
  // empty string nor turns it into null.
  NetworkLootDropEvent drop{"a", "drop:a:0123456789ab", "smg", 30, "optic_2x", "", "mag_extended", "", {1, 0, 1}, 9.5};
  NetworkZoneProbe probe{"a", 33.5};
  NetworkMatchState state{7, 10, "", false, 5.0};
  NetworkEliminationEvent elimination{"bot:004", "a", 6.0};
  NetworkBotAuthorityEvent authority{"a", 7.0};
  NetworkWorldState world{1735689600.0, 1735689612.345, 1735689612.345, 8.0f};
  const std::pair<std::string, std::string> cases[] = {
      {Codec::Encode(fire),
       R"({"playerId":"a","origin":{"x":1,"y":2,"z":3},"direction":{"x":0,"y":0,"z":1},"weaponSlot":1,)"
       R"("timestamp":1735689600.123})"},
      {Codec::Encode(damage),
       R"({"attackerId":"zone","targetId":"b","damage":2.5,"hitPoint":{"x":4,"y":5,"z":6},"sourceType":"frag",)"
       R"("sourceId":"throw:a:0123456789ab","timestamp":1735689600.5})"},
      {Codec::Encode(thrown),
       R"({"playerId":"a","throwableId":"throw:a:0123456789ab","kind":0,"position":{"x":1,"y":1,"z":1},)"
       R"("velocity":{"x":0,"y":5,"z":9},"fuseRemaining":4.5,"timestamp":1})"},
      {Codec::Encode(detonate),
       R"({"playerId":"a","throwableId":"throw:a:0123456789ab","kind":2,"position":{"x":7,"y":0,"z":7},)"
       R"("timestamp":2})"},
      {Codec::Encode(vehicle),
       R"({"vehicleId":"car-1","driverId":"a","position":{"x":1,"y":0,"z":2},"rotation":{"x":0,"y":0,"z":0,"w":1},)"
       R"("velocity":{"x":3,"y":0,"z":0},"timestamp":3})"},
      {Codec::Encode(seat), R"({"playerId":"a","vehicleId":"car-1","seated":true,"accepted":false,"timestamp":4})"},
      {Codec::Encode(claim), R"({"playerId":"a","lootId":"chest-open:9","accepted":true,"timestamp":12.25})"},
      {Codec::Encode(drop),
       R"({"playerId":"a","lootId":"drop:a:0123456789ab","weaponProfile":"smg","magazineAmmo":30,)"
       R"("opticId":"optic_2x","muzzleId":"","magazineId":"mag_extended","gripId":"","position":{"x":1,"y":0,"z":1},)"
       R"("timestamp":9.5})"},
      {Codec::Encode(probe), R"({"playerId":"a","timestamp":33.5})"},
      {Codec::Encode(state), R"({"aliveCount":7,"totalCount":10,"winnerId":"","finished":false,"timestamp":5})"},
      {Codec::Encode(elimination), R"({"killerId":"bot:004","victimId":"a","timestamp":6})"},
      {Codec::Encode(authority), R"({"playerId":"a","timestamp":7})"},
      {Codec::Encode(world),
       R"({"startedAt":1735689600,"serverNow":1735689612.345,"timestamp":1735689612.345,"countdownSeconds":8})"},
  };
  // EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run reports each record
  // whose text differs.
  for (const auto& [written, golden] : cases) EXPECT_EQ(written, golden);
}

TEST(NetworkWireCodecTest, AppearanceKeepsNoneApartFromEmpty) {
  NetworkAppearanceEvent appearance;
  appearance.playerId = "a";
  appearance.characterId = "soldier_02";
  Presentation::CosmeticLoadout loadout;
  // The face item's default is "face_none", not none. A reader that ignored the null would
  // therefore bring the default back, and the checks below would notice.
  loadout.faceItemId = std::nullopt;
  loadout.torsoItemId = std::string();
  appearance.loadout = loadout;
  appearance.timestamp = 1735689600.123;
  const std::string golden =
      R"({"playerId":"a","characterId":"soldier_02","loadout":{"headItemId":"head_default","faceItemId":null,)"
      R"("torsoItemId":"","legsItemId":"legs_default","backpackItemId":"backpack_default",)"
      R"("parachuteItemId":"parachute_default"},"timestamp":1735689600.123})";
  EXPECT_EQ(Codec::Encode(appearance), golden);

  // Both reads must take null as a proper value for an item; strictness applies to other types,
  // not to none.
  for (bool strict : {false, true}) {
    NetworkAppearanceEvent back;
    ASSERT_TRUE(strict ? Codec::DecodeStrict(golden, back) : Codec::Decode(golden, back));
    ASSERT_TRUE(back.loadout.has_value());
    EXPECT_EQ(*back.loadout, loadout);
    EXPECT_FALSE(back.loadout->faceItemId.has_value());
    EXPECT_EQ(back.loadout->torsoItemId, std::optional<std::string>(""));
    EXPECT_EQ(Codec::Encode(back), golden);
  }

  // A missing or null loadout reads as none and is written as null; a missing item keeps the new loadout's value.
  NetworkAppearanceEvent missing;
  ASSERT_TRUE(Codec::Decode(R"({"playerId":"b","timestamp":2})", missing));
  EXPECT_FALSE(missing.loadout.has_value());
  EXPECT_EQ(Codec::Encode(missing), R"({"playerId":"b","characterId":"","loadout":null,"timestamp":2})");
  NetworkAppearanceEvent partial;
  // Items the text does not name come from a new loadout, so the face item is "face_none" here
  // although the head item was replaced. The unknown key "extra" is stepped over.
  ASSERT_TRUE(Codec::Decode(R"({"loadout":{"headItemId":"helmet_7","extra":1}})", partial));
  ASSERT_TRUE(partial.loadout.has_value());
  EXPECT_EQ(partial.loadout->headItemId, std::optional<std::string>("helmet_7"));
  EXPECT_EQ(partial.loadout->faceItemId, std::optional<std::string>("face_none"));

  // Wrong-typed values: the lenient read keeps defaults, the strict read refuses the record.
  const char* odd[] = {R"({"loadout":{"headItemId":7}})", R"({"loadout":"none"})", R"({"playerId":5})",
                       R"({"timestamp":"now"})"};
  // The same four texts go through both reads. The lenient one still returns true, since the text
  // is a JSON object and just the odd value is passed over, while the strict one must also give a
  // reason in the error string.
  for (const char* text : odd) {
    NetworkAppearanceEvent lenient, strict;
    EXPECT_TRUE(Codec::Decode(text, lenient)) << text;
    std::string error;
    EXPECT_FALSE(Codec::DecodeStrict(text, strict, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(NetworkWireCodecTest, LenientReadKeepsDefaultsAndStrictReadRefusesOddValues) {
  NetworkWorldState world;
  ASSERT_TRUE(Codec::Decode(R"({"startedAt":10,"serverNow":12})", world));
  // The text has no countdownSeconds, so the 8 is the record's own default.
  EXPECT_EQ(world.countdownSeconds, 8.0f);
  NetworkLootClaimEvent claim;
  ASSERT_TRUE(Codec::Decode(R"({"lootId":7,"accepted":true,"unknown":[1]})", claim));
  // The number does not become the text "7"; the id stays empty, and the members after it are
  // still read.
  EXPECT_EQ(claim.lootId, "");
  EXPECT_TRUE(claim.accepted);

  struct Case {
    const char* text;
    bool strictOk;
  };
  // 1e39 fits a double but not a float, whose largest value is about 3.4e38, and 1e999 fits
  // neither. A null is refused as the value of a known field but does no harm inside an unknown
  // one, which is skipped whole.
  const Case cases[] = {
      {kGoldenSnapshotJson, true},
      {R"({"playerId":"a","unknown":{"deep":[null]}})", true},
      {R"({"playerId":null})", false},
      {R"({"position":{"x":1e39,"y":0,"z":0}})", false},
      {R"({"sentAt":1e999})", false},
      {R"({"stance":1.5})", false},
      {R"({"alive":1})", false},
      {R"({"rotation":[0,0,0,1]})", false},
      {R"([])", false},
      {R"({"playerId":"a"} x)", false},
  };
  for (const auto& c : cases) {
    NetworkPlayerSnapshot s;
    EXPECT_EQ(Codec::DecodeStrict(c.text, s), c.strictOk) << c.text;
  }
}

TEST(NetworkWireCodecTest, BatchAndCombatRecordsRoundTrip) {
  NetworkSnapshotBatch batch;
  // Two copies that differ in one id, so that the check on the second element shows that both were
  // read and kept their order.
  batch.snapshots = std::vector<NetworkPlayerSnapshot>{GoldenSnapshot(), GoldenSnapshot()};
  (*batch.snapshots)[1].playerId = "bot:007";
  NetworkSnapshotBatch back;
  ASSERT_TRUE(Codec::Decode(Codec::Encode(batch), back));
  ASSERT_TRUE(back.snapshots.has_value());
  ASSERT_EQ(back.snapshots->size(), 2u);
  EXPECT_EQ((*back.snapshots)[1].playerId, "bot:007");
  // A batch without the key leaves the optional unset, which a reader can tell from a batch
  // holding an empty list.
  NetworkSnapshotBatch absent;
  ASSERT_TRUE(Codec::Decode("{}", absent));
  EXPECT_FALSE(absent.snapshots.has_value());

  NetworkServerCombatState state;
  state.ruleset = "combat_v1";
  state.version = 3;
  // Filled by position, with neighbouring counters mostly different and connected as the one false
  // flag, so that exchanged fields show in the text below.
  state.players.push_back({"a", {1, 0, 2}, 90.0f, 20, 60, 1, 2, 3, 1, 4, 5, true, true, false, true});
  state.loot.push_back({"ammo:1", "ammo", 30, {5, 0, 5}});
  EXPECT_EQ(Codec::Encode(state),
            R"({"ruleset":"combat_v1","version":3,"players":[{"playerId":"a","position":{"x":1,"y":0,"z":2},)"
            R"("health":90,"ammo":20,"reserve":60,"moveSequence":1,"fireSequence":2,"reloadSequence":3,"medkits":1,)"
            R"("pickupSequence":4,"healSequence":5,"reloading":true,"alive":true,"connected":false,"healing":true}],)"
            R"("loot":[{"lootId":"ammo:1","kind":"ammo","amount":30,"position":{"x":5,"y":0,"z":5}}]})");
  NetworkServerCombatShot shot{"a", "b", 25.0f, 4, 9, {1, 2, 3}};
  EXPECT_EQ(Codec::Encode(shot),
            R"({"attackerId":"a","targetId":"b","damage":25,"seq":4,"shotId":9,"hitPoint":{"x":1,"y":2,"z":3}})");
}

TEST(NetworkWireCodecTest, AMessageWrittenThroughAScratchBufferIsTheSameMessage) {
  // The old content is longer than nothing and holds quotes, so a message that included any of it
  // would differ from the plain one.
  std::string scratch = "left over from a longer record written before, with \"quotes\"";
  const NetworkFireEvent fire{"p\"1\u00e9", {1.5f, 2, 3}, {0, 0, -1}, 0, 1735689608.25};
  EXPECT_EQ(Codec::EncodeMessage("fire", fire, scratch), Codec::EncodeMessage("fire", fire));
  const NetworkServerCombatShot shot{"a", "", 0.0f, 4, 9, {1, 2, 3}};
  EXPECT_EQ(Codec::EncodeMessage("combat_shot", shot, scratch), Codec::EncodeMessage("combat_shot", shot));
  // After the second call the buffer holds the second record's text alone, unescaped; the fire
  // record written into it before is gone.
  EXPECT_EQ(scratch, Codec::Encode(shot));
}

TEST(NetworkWireCodecTest, AMessageWithItsRecordWrittenStraightInIsTheSameMessage) {
  // The id combines a quote, a non-ASCII letter, a backslash and a newline. Each needs an escape
  // in the record, whose backslash is escaped again for the envelope, and the one-pass writer has
  // to produce both levels at once.
  const NetworkFireEvent fire{"p\"1\u00e9\\\n", {1.5f, 2, 3}, {0, 0, -1}, 0, 1735689608.25};
  EXPECT_EQ(Codec::EncodeMessageDirect("fire", fire), Codec::EncodeMessage("fire", fire));
  const NetworkServerCombatShot shot{"a", "", 0.0f, 4, 9, {1, 2, 3}};
  EXPECT_EQ(Codec::EncodeMessageDirect("combat_shot", shot), Codec::EncodeMessage("combat_shot", shot));
  NetworkPlayerSnapshot snapshot;
  snapshot.playerId = "bot:\u00e9\"";
  snapshot.matchId = "m\x01";
  snapshot.sentAt = 1735689608.125;
  // The text already there must stay in front, since the function appends and does not clear.
  std::string escaped = "kept";
  Codec::AppendEscapedInto(escaped, snapshot);
  // States the rule for the one-pass writer: its output equals encoding the record first and
  // escaping that text afterwards.
  EXPECT_EQ(escaped, "kept" + Codec::EscapeForLog(Codec::Encode(snapshot)));
}

// An envelope read into one kept from an earlier message reads as the plain strict read into a fresh one, and
// refuses what it refuses.
TEST(NetworkWireCodecTest, AnEnvelopeReadIntoAKeptOneIsTheStrictRead) {
  // No verdicts are listed, because the plain strict read supplies them. The texts cover members
  // in either order, missing, repeated, unknown and of the wrong type, and then malformed or
  // unfinished JSON.
  const std::vector<std::string> texts = {
      R"({"type":"snapshot","payload":"{\"a\":1}"})",
      R"({"payload":"{}","type":"fire"})",
      R"({"type":"fire"})",
      R"({"payload":"x"})",
      R"({})",
      R"({"type":"a","type":"b","payload":"1","payload":"2"})",
      R"({"type":"f\u00e9\"","payload":"\\\"","extra":[1,{"b":null}]})",
      R"( {"type":"fire","payload":""} )",
      R"({"type":null,"payload":"{}"})",
      R"({"type":"fire","payload":{}})",
      R"({"type":3,"payload":"{}"})",
      R"({"type":"fire","payload":"{}"} x)",
      R"(["type","fire"])",
      R"({"type":"fire","payload":"{})",
      R"({"type":"fire","extra":[1,}")",
      "",
  };
  // Both members start non-empty, the payload with 400 characters, so leftovers would show for
  // texts that lack a type or a payload, such as {"type":"fire"}, whose payload must come back
  // empty.
  NetworkEnvelope kept{"left over from before", std::string(400, 'p')};
  for (const auto& text : texts) {
    NetworkEnvelope fresh;
    const bool read = Codec::DecodeStrict(text, fresh);
    EXPECT_EQ(Codec::DecodeEnvelopeStrict(text, kept), read) << text;
    // After a refusal the kept envelope holds nothing of use, so its members are compared just for
    // texts that were accepted.
    if (!read) continue;
    EXPECT_EQ(kept.type, fresh.type) << text;
    EXPECT_EQ(kept.payload, fresh.payload) << text;
  }
}

// The reads the relay uses for the payload where it stands in the message (escaped) against the reads of the
// decoded envelope: the same verdict and the same record, for messages as clients write them and for random edits of
// them (quotes, backslashes, escapes, white space, structure, digits).
template <class Record>
void ExpectEscapedReadsAsDecoded(const std::string& text) {
  // The reference path decodes the envelope and reads the record from the decoded payload; the
  // path under test keeps the payload as a view into the text, which stays alive for the whole
  // call.
  NetworkEnvelope envelope;
  const bool oldEnvelope = Codec::DecodeEnvelopeStrict(text, envelope);
  std::string type;
  std::string_view payload;
  const bool newEnvelope = Codec::DecodeEnvelopeStrictEscaped(text, type, payload);
  ASSERT_EQ(newEnvelope, oldEnvelope) << text;
  // Both reads refused the envelope, so there is no payload to compare and the test of this text
  // ends in agreement.
  if (!oldEnvelope) return;
  ASSERT_EQ(type, envelope.type) << text;
  Record before;
  const bool oldRecord = Codec::DecodeStrict(envelope.payload, before);
  Record after;
  // Starts non-empty so that a read which took the buffer's old content for record text would be
  // noticed.
  std::string scratch = "left over";
  const bool newRecord = Codec::DecodeStrictEscaped(payload, after, scratch);
  ASSERT_EQ(newRecord, oldRecord) << text;
  if (oldRecord) {
    // Records are compared through their encoded text, which covers each written field and prints
    // a readable difference.
    ASSERT_EQ(Codec::Encode(after), Codec::Encode(before)) << text;
  }
  // The reusing read refuses the appearance with a static_assert, so the call must not even be
  // instantiated for it; a plain if would not compile.
  if constexpr (!std::is_same_v<Record, NetworkAppearanceEvent>) {
    // Read into a record kept from the reads before (what it held must not show).
    static Record kept;
    // One kept record exists per Record type and lives through all calls, so it arrives here with
    // the fields of an earlier message or with what a refused read left in it.
    ASSERT_EQ(Codec::DecodeStrictEscapedReusing(payload, kept, scratch), oldRecord) << text;
    if (oldRecord) {
      ASSERT_EQ(Codec::Encode(kept), Codec::Encode(before)) << text;
    }
  }
}

// Each round builds a valid message, makes up to three random edits in it and compares the two
// reading paths. About a quarter of the rounds make no edit, so untouched messages are covered as
// well.
template <class Record, class Make>
void CheckEscapedReads(std::mt19937& random, std::string_view type, Make make) {
  static const std::vector<std::string> kPieces = {
      "\\", "\\\"", "\\\\", "\\u0041", "\\u00", "\\n", "\\t", "\\/", " ", "\t", "\n", "{", "}", "[", "]",
      ",",  ":",    "1",    "-",      "0",     ".",   "e",   "E",   "+", "x",  "\"", "null", "true", "\\u0022",
      "\\\\u0041", "\\\\\\\"", "\xc3\xa9", "\x01"};
  for (int round = 0; round < 4000; ++round) {
    std::string text = Codec::EncodeMessageDirect(type, make(random));
    const int edits = static_cast<int>(random() % 4);
    // An erase can empty the text, and the modulo by its size below would then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      const std::string& piece = kPieces[random() % kPieces.size()];
      switch (random() % 3) {
        case 0:
          text.insert(at, piece);
          break;
        case 1:
          // Removes one to three characters, or fewer at the end, since std::string stops there.
          // This can cut an escape in half or drop a closing quote.
          text.erase(at, 1 + random() % 3);
          break;
        default:
          text.replace(at, 1, piece);
          break;
      }
    }
    ExpectEscapedReadsAsDecoded<Record>(text);
    // A failed ASSERT leaves only the helper that contains it, so the loop has to ask for it;
    // otherwise one fault would be reported for thousands of rounds.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

float RandomFloat(std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      // Gives -125 to 125 in steps of 0.125, which binary floats hold exactly. The cast to int
      // comes before the subtraction because the generator's values are unsigned and would wrap
      // below zero.
      return static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 8.0f;
    case 1:
      return std::uniform_real_distribution<float>(-2000.0f, 2000.0f)(random);
    case 2:
      // A factor from 1 to 1.999 times a power of two from -50 to 49, so magnitudes run from about
      // 1e-15 to 1e15 and the number texts vary widely in length and form.
      return std::ldexp(1.0f + static_cast<float>(random() % 1000) / 1000.0f, static_cast<int>(random() % 100) - 50);
    default:
      return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
  }
}

// Several of the ids need escapes: a"b is a\"b in the record and a\\\"b in the envelope. The empty
// id and the plain ones cover the simple case.
std::string RandomId(std::mt19937& random) {
  static const std::vector<std::string> kIds = {"user-1", "bot:017", "", "a\"b", "back\\slash", "caf\xc3\xa9",
                                                "tab\there", "m-0f3c"};
  return kIds[random() % kIds.size()];
}

TEST(NetworkWireCodecTest, AnEscapedPayloadReadsAsTheDecodedOne) {
  // The fixed seed makes a run repeatable: the same build draws the same messages and edits, so a
  // failing text comes up again.
  std::mt19937 random(37);
  // Armor and dropState are not set and go out with their defaults; the other fields vary from
  // message to message.
  CheckEscapedReads<NetworkPlayerSnapshot>(random, "snapshot", [](std::mt19937& r) {
    NetworkPlayerSnapshot s;
    s.playerId = RandomId(r);
    s.matchId = RandomId(r);
    s.position = {RandomFloat(r), RandomFloat(r), RandomFloat(r)};
    s.rotation = {RandomFloat(r), RandomFloat(r), RandomFloat(r), RandomFloat(r)};
    s.velocity = {RandomFloat(r), RandomFloat(r), RandomFloat(r)};
    s.stance = static_cast<int>(r() % 3);
    s.aiming = r() % 2 == 0;
    s.actionFlags = static_cast<int>(r() % 64);
    s.health = RandomFloat(r);
    s.alive = r() % 2 == 0;
    // Times of the size of real Unix seconds with a millisecond part, from 1.7e9 up to 999.999
    // seconds later, so the doubles need many digits.
    s.sentAt = 1.7e9 + static_cast<double>(r() % 1000000) / 1000.0;
    return s;
  });
  // Stops before the next record type when the snapshot rounds failed, as the ASSERT inside the
  // helpers does not end this test by itself.
  ASSERT_FALSE(HasFatalFailure());
  CheckEscapedReads<NetworkFireEvent>(random, "fire", [](std::mt19937& r) {
    NetworkFireEvent f;
    f.playerId = RandomId(r);
    f.origin = {RandomFloat(r), RandomFloat(r), RandomFloat(r)};
    f.direction = {RandomFloat(r), RandomFloat(r), RandomFloat(r)};
    f.weaponSlot = static_cast<int>(r() % 2);
    f.timestamp = 1.7e9 + static_cast<double>(r() % 1000000) / 1000.0;
    return f;
  });
  ASSERT_FALSE(HasFatalFailure());
  // Written by hand: white space, members out of order, unknown members, escapes the escaped read leaves to the
  // decoded one.
  for (const char* text : {
           R"({"type":"fire","payload":"{ "playerId" : "u", "weaponSlot":1 }"})",
           R"({"type":"fire","payload":"{
"playerId":"u"}"})",
           R"({"type":"fire","payload":"{"weaponSlot":1,"playerId":"u","x":[{"y":"z"}]}"})",
           R"({"type":"fire","payload":"{"playerId":"\u0041"}"})",
           R"({"type":"fire","payload":"{"playerId":"u"}"})",
           R"({"type":"fire","payload":"{"playerId":"u"}	"})",
           R"({"type":"fire","payload":"{"playerId":"u"} "})",
           R"({"type":"fire","payload":"{"playerId":"u"}\"})",
           R"({"type":"fire","payload":"{"playerId":"u","origin":{"x":1e400}}"})",
           R"({"type":"fire","payload":"{"playerId":"u","weaponSlot":1.5}"})",
           R"({"type":"fire","payload":"{"playerId":"u","weaponSlot":null}"})",
           R"({"type":"fire","payload":"{"playerId":"u"}","payload":"{"playerId":"v"}"})",
       }) {
    ExpectEscapedReadsAsDecoded<NetworkFireEvent>(text);
    ASSERT_FALSE(HasFatalFailure());
  }
  // The appearance has its own reader: it always reads the decoded text.
  NetworkAppearanceEvent appearance;
  appearance.playerId = "u";
  appearance.characterId = "c\"1";
  // Built with EncodeMessage because the direct writer does not compile for an appearance. The
  // loadout was never set, so it travels as null, and the quote in the character id needs both
  // levels of escaping.
  ExpectEscapedReadsAsDecoded<NetworkAppearanceEvent>(Codec::EncodeMessage("appearance", appearance));
}

}  // namespace
}  // namespace Zor::Networking
