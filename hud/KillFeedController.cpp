/*
 * Keeps a short queue of eliminations and draws it into a fixed set of text rows. Bus events
 * arrive while the component is enabled, are turned into two names and a tone, and go through
 * AddEntry, which ensures the rows, queues the line and redraws. Update removes expired entries.
 * Refresh alone maps the queue to the rows, so code that changes the queue must call it
 * afterwards.
 */
#include "hud/KillFeedController.h"

#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/KillFeedBus.h"
#include "localization/ZorLocalizationRuntime.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {
namespace {

// A value outside the enum also ends at the normal colour, because the switch falls through to the
// last return.
const engine::Color& ToneColor(KillFeedController::EntryTone tone) {
  switch (tone) {
    case KillFeedController::EntryTone::LocalWin:
      return KillFeedController::kLocalWinColor;
    case KillFeedController::EntryTone::LocalLoss:
      return KillFeedController::kLocalLossColor;
    case KillFeedController::EntryTone::Normal:
      break;
  }
  return KillFeedController::kNormalColor;
}

}  // namespace

void KillFeedController::InstallAfterSceneLoad() {
  if (!HudCanvasBuilder::IsMatchScene()) return;
  // Looked up first because InstallOnce gives null when a controller already exists, and that one
  // needs its rows ensured too.
  KillFeedController* feed = engine::FindObjectOfType<KillFeedController>();
  if (!feed) feed = HudCanvasBuilder::InstallOnce<KillFeedController>(kObjectName);
  if (feed) feed->EnsureRuntimeRows();
}

// The size alone proves nothing: `rows` starts with four empty slots, so each slot has to be
// checked as well.
bool KillFeedController::RuntimeReady() const {
  if (rows.size() < static_cast<std::size_t>(kRowCount)) return false;
  for (const auto& row : rows) {
    if (!row) return false;
  }
  return true;
}

void KillFeedController::EnsureRuntimeRows() {
  if (RuntimeReady()) return;
  engine::GameObject* canvas = engine::GameObject::Find(kCanvasName);
  if (!canvas) canvas = HudCanvasBuilder::CreateCanvas(kCanvasName, kSortingOrder, false, true, transform());
  // Every slot is cleared, so a partly filled set is replaced as a whole rather than topped up.
  rows.assign(kRowCount, {});
  for (int i = 0; i < kRowCount; ++i) {
    engine::Text* row = HudCanvasBuilder::CreateText(canvas->transform(), "KillFeedRow_" + std::to_string(i), "", 22,
                                                     engine::TextAnchor::MiddleRight, kNormalColor);
    HudCanvasBuilder::SetBestFit(row, 15, 22);
    row->SetSupportRichText(false);
    HudCanvasBuilder::AddOutline(row, engine::Color(0.0f, 0.0f, 0.0f, 0.82f), {1.5f, -1.5f});
    // Anchor and pivot are both the top right corner. Rows are 44 high and 46 apart, which leaves
    // a gap of 2: row 0 starts 190 below the top edge, row 3 at 190 + 3 * 46 = 328.
    HudCanvasBuilder::Place(row->rectTransform(), {1.0f, 1.0f}, {1.0f, 1.0f}, {520.0f, 44.0f},
                            {-34.0f, -190.0f - 46.0f * static_cast<float>(i)});
    row->gameObject()->SetActive(false);
    rows[static_cast<std::size_t>(i)] = row;
  }
  // The new rows are inactive and empty, so entries already queued would stay hidden without this
  // redraw.
  Refresh();
}

void KillFeedController::AddEntry(std::string_view killerName, std::string_view victimName, EntryTone tone) {
  // The rows come first because their number is the limit for the queue below; with no rows the
  // new entry would be dropped at once.
  EnsureRuntimeRows();
  Entry entry;
  entry.text = std::string(killerName) + "  \u2192  " + std::string(victimName);
  entry.createdAt = engine::Time::unscaledTime();
  entry.tone = tone;
  entries_.push_back(std::move(entry));
  while (entries_.size() > rows.size()) entries_.pop_front();
  Refresh();
}

void KillFeedController::OnKillReported(BattleRoyale::MatchParticipant* killer,
                                        BattleRoyale::MatchParticipant* victim) {
  const std::string killerName = killer ? killer->DisplayName() : Localization::ZorLocalizationRuntime::T("ZONE");
  const std::string victimName = victim ? victim->DisplayName() : std::string(KillFeedBus::kBlankName);
  EntryTone tone = EntryTone::Normal;
  // When the local player eliminates itself, victim equals killer, so the first test fails and the
  // second gives LocalLoss.
  if (killer && killer->IsLocalPlayer() && victim != killer) {
    tone = EntryTone::LocalWin;
  } else if (victim && victim->IsLocalPlayer()) {
    tone = EntryTone::LocalLoss;
  }
  AddEntry(killerName, victimName, tone);
}

void KillFeedController::OnNetworkKillReported(std::string killerName, std::string victimName) {
  // ReportNetwork passes names on unchanged, so blank ones can arrive here.
  if (engine::IsBlank(killerName)) killerName = KillFeedBus::kBlankName;
  if (engine::IsBlank(victimName)) victimName = KillFeedBus::kBlankName;
  // The local id shortened as on the bus, except that a blank id gives nothing.
  const std::string& userId = Backend::SupabaseSession::UserId();
  // ShortName turns a blank id into "Player", which would then match the substitute for any blank
  // name and colour a stranger's line as the local player's.
  const std::string localShort = engine::IsBlank(userId) ? std::string() : KillFeedBus::ShortName(userId);
  EntryTone tone = EntryTone::Normal;
  if (!localShort.empty() && localShort == killerName) {
    tone = EntryTone::LocalWin;
  } else if (!localShort.empty() && localShort == victimName) {
    tone = EntryTone::LocalLoss;
  }
  AddEntry(killerName, victimName, tone);
}

void KillFeedController::Awake() { EnsureRuntimeRows(); }

void KillFeedController::OnEnable() {
  // Removing before adding keeps a single subscription per handler; a second one would show each
  // elimination twice.
  KillFeedBus::KillReported().Remove(this, &KillFeedController::OnKillReported);
  KillFeedBus::KillReported().Add(this, &KillFeedController::OnKillReported);
  KillFeedBus::NetworkKillReported().Remove(this, &KillFeedController::OnNetworkKillReported);
  KillFeedBus::NetworkKillReported().Add(this, &KillFeedController::OnNetworkKillReported);
  Refresh();
}

void KillFeedController::OnDisable() {
  KillFeedBus::KillReported().Remove(this, &KillFeedController::OnKillReported);
  KillFeedBus::NetworkKillReported().Remove(this, &KillFeedController::OnNetworkKillReported);
}

void KillFeedController::Update() {
  if (entries_.empty()) return;
  const float now = engine::Time::unscaledTime();
  bool dropped = false;
  // Entries are appended in time order, so the oldest is in front and the loop can stop at the
  // first one still fresh. The comparison is strict: with a lifetime of 5, an entry aged exactly 5
  // seconds stays.
  while (!entries_.empty() && now - entries_.front().createdAt > entryLifetime) {
    entries_.pop_front();
    dropped = true;
  }
  if (dropped) Refresh();
}

void KillFeedController::Refresh() {
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::Text* row = rows[i].get();
    if (!row) continue;
    const bool shown = i < n;
    HudCanvasBuilder::SetShown(row->gameObject(), shown);
    if (shown) {
      // The newest entry is at the back and goes to row 0: with two entries, row 0 shows
      // entries_[1] and row 1 shows entries_[0].
      const Entry& entry = entries_[n - 1 - i];
      HudCanvasBuilder::WriteText(row, entry.text);
      HudCanvasBuilder::WriteColor(row, ToneColor(entry.tone));
    } else {
      HudCanvasBuilder::WriteText(row, "");
    }
  }
}

}  // namespace Zor::Hud
