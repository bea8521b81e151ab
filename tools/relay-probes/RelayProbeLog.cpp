/*
 * Scans a whole log text line by line and folds the lines of one client into a RelayProbeOutcome.
 * Both parsers jump to the marker inside a line, split the rest with Words, check the owner with
 * Value, then update the fields. Nothing is kept between calls, so a growing log is simply parsed
 * again from its start. Finished and Passed judge the collected fields afterwards.
 */
#include "tools/relay-probes/RelayProbeLog.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace Zor::Tools {
namespace {

// The returned views point into the text behind `line`, so they last only as long as it does. Runs
// of spaces yield no empty words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    words.push_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end);
  }
  return words;
}

/// The value of "key=value" in `word`, or none when the word has another key.
bool Value(std::string_view word, std::string_view key, std::string_view& value) {
  // The size test comes first so that `word[key.size()]` is in range. The '=' test keeps
  // "players=x" from matching the key "player"; "player=" matches with an empty value.
  if (word.size() <= key.size() || word.substr(0, key.size()) != key || word[key.size()] != '=') return false;
  value = word.substr(key.size() + 1);
  return true;
}

}  // namespace

bool RelayProbeOutcome::Finished(bool wantScreenshot) const {
  // A remote line with count 0 is enough to finish the probe, yet Passed refuses it.
  return failLines > 0 || (remoteSeen && (!wantScreenshot || !screenshot.empty()) && (!online || result));
}

bool RelayProbeOutcome::Passed(bool wantScreenshot) const {
  return failLines == 0 && connected && remoteSeen && remoteCount >= 1 && (!wantScreenshot || !screenshot.empty()) &&
         (!online || result);
}

RelayProbeOutcome ParseRelayProbeLog(std::string_view text, std::string_view playerId) {
  RelayProbeOutcome outcome;
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    const std::size_t at = raw.find("QAM_STAGE5_");
    if (at == std::string::npos) continue;
    const auto words = Words(std::string_view(raw).substr(at));
    // `words[0]` exists because the split text starts at the marker, which is not a space.
    std::string_view head = words[0], player, value;
    std::size_t next = 1;
    if (head == "QAM_STAGE5_TEST_FAIL") {
      if (words.size() < 3) continue;
      // A FAIL line carries its reason before the player, so the owner is word 2 here but word 1
      // in the other lines.
      if (!Value(words[2], "player", player) || player != playerId) continue;
      if (outcome.failLines++ == 0) outcome.failure = std::string(words[1]);
      continue;
    }
    if (words.size() < 2 || !Value(words[next++], "player", player) || player != playerId) continue;
    if (head == "QAM_STAGE5_CONNECTED") {
      outcome.connected = true;
      if (words.size() > next && Value(words[next], "match", value)) outcome.match = std::string(value);
    } else if (head == "QAM_STAGE5_REMOTE_OK") {
      if (words.size() > next && Value(words[next], "remote_count", value)) {
        outcome.remoteSeen = true;
        // The copy gives atoi the terminating null that a view does not promise. A value that is
        // not a number reads as 0.
        outcome.remoteCount = std::atoi(std::string(value).c_str());
      }
    } else if (head == "QAM_STAGE5_SCREENSHOT") {
      // The path is the rest of the line: it may hold spaces.
      const std::size_t path = raw.find(" path=", at);
      // 6 is the length of " path=".
      if (path != std::string::npos) outcome.screenshot = raw.substr(path + 6);
    }
  }
  return outcome;
}

RelayProbeOutcome ParseOnlineProbeLog(std::string_view text, std::string_view tag) {
  RelayProbeOutcome outcome;
  outcome.online = true;
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    const std::size_t at = raw.find("QAM_STAGE16_");
    if (at == std::string::npos) continue;
    const auto words = Words(std::string_view(raw).substr(at));
    // "HEAD [kind] tag=T ...": the tag is the first key after the line's fixed words.
    std::size_t next = 1;
    // In "QAM_STAGE16_PASS connected tag=B room=r-1" the tag is word 2 and the room word 3; in a
    // SCREENSHOT line the tag is word 1.
    if (words[0] == "QAM_STAGE16_PASS" || words[0] == "QAM_STAGE16_FAIL" || words[0] == "QAM_STAGE16_RESULT") next = 2;
    std::string_view value, own;
    if (words.size() <= next || !Value(words[next], "tag", own) || own != tag) continue;
    const std::string_view kind = words.size() > 1 ? words[1] : std::string_view();
    if (words[0] == "QAM_STAGE16_FAIL") {
      if (outcome.failLines++ == 0) outcome.failure = std::string(kind);
    } else if (words[0] == "QAM_STAGE16_PASS" && kind == "connected") {
      outcome.connected = true;
      if (words.size() > next + 1 && Value(words[next + 1], "room", value)) outcome.match = std::string(value);
    } else if (words[0] == "QAM_STAGE16_PASS" && kind == "remote_player") {
      if (words.size() > next + 1 && Value(words[next + 1], "count", value)) {
        outcome.remoteSeen = true;
        outcome.remoteCount = std::atoi(std::string(value).c_str());
      }
    } else if (words[0] == "QAM_STAGE16_SCREENSHOT") {
      const std::size_t path = raw.find(" path=", at);
      if (path != std::string::npos) outcome.screenshot = raw.substr(path + 6);
    } else if (words[0] == "QAM_STAGE16_RESULT" && kind == "PASS") {
      outcome.result = true;
    }
  }
  return outcome;
}

}  // namespace Zor::Tools
