#include "localization/ZorArabicTextRuntime.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/text/Text.h"
#include "engine/ui/Text.h"
#include "localization/TextAlignmentMirror.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {
namespace {

constexpr char16_t kFirstLetter = 0x0621;
constexpr char16_t kLastLetter = 0x06AF;
constexpr char16_t kFirstMark = 0x064B;
constexpr char16_t kLastMark = 0x065F;

/// Letters by code unit from kFirstLetter, for the per-letter lookups of shaping.
struct LetterIndex {
  std::array<const ZorArabicTextRuntime::Forms*, kLastLetter - kFirstLetter + 1> forms{};
  LetterIndex() {
    for (const auto& [c, f] : ZorArabicTextRuntime::Map()) forms[c - kFirstLetter] = &f;
  }
};

const LetterIndex& Letters() {
  static const LetterIndex index;
  return index;
}

}  // namespace

ZorArabicTextRuntime::Forms::Forms(char16_t isolated, char16_t final, char16_t initial, char16_t medial,
                                   bool joinPrevious, bool joinNext)
    : Isolated(isolated),
      Final(final),
      Initial(initial != 0 ? initial : isolated),
      Medial(medial != 0 ? medial : final),
      JoinPrevious(joinPrevious),
      JoinNext(joinNext) {}

std::map<char16_t, ZorArabicTextRuntime::Forms> ZorArabicTextRuntime::BuildMap() {
  std::map<char16_t, Forms> m;
  // Joins the previous letter only: isolated and final forms.
  const auto right = [&m](char16_t c, char16_t isolated) {
    m.emplace(c, Forms(isolated, isolated + 1, 0, 0, true, false));
  };
  // Joins on both sides: isolated, final, initial and medial forms in a row.
  const auto dual = [&m](char16_t c, char16_t isolated) {
    m.emplace(c, Forms(isolated, isolated + 1, isolated + 2, isolated + 3, true, true));
  };
  m.emplace(0x0621, Forms(0xFE80, 0xFE80, 0xFE80, 0xFE80, false, false));  // hamza
  right(0x0622, 0xFE81);
  right(0x0623, 0xFE83);
  right(0x0624, 0xFE85);
  right(0x0625, 0xFE87);
  dual(0x0626, 0xFE89);
  right(0x0627, 0xFE8D);
  dual(0x0628, 0xFE8F);
  right(0x0629, 0xFE93);
  for (char16_t c = 0x062A; c <= 0x062E; ++c) dual(c, static_cast<char16_t>(0xFE95 + (c - 0x062A) * 4));
  right(0x062F, 0xFEA9);
  right(0x0630, 0xFEAB);
  right(0x0631, 0xFEAD);
  right(0x0632, 0xFEAF);
  for (char16_t c = 0x0633; c <= 0x063A; ++c) dual(c, static_cast<char16_t>(0xFEB1 + (c - 0x0633) * 4));
  for (char16_t c = 0x0641; c <= 0x0647; ++c) dual(c, static_cast<char16_t>(0xFED1 + (c - 0x0641) * 4));
  right(0x0648, 0xFEED);
  right(0x0649, 0xFEEF);
  dual(0x064A, 0xFEF1);
  dual(0x067E, 0xFB56);
  dual(0x0686, 0xFB7A);
  right(0x0698, 0xFB8A);
  dual(0x06A9, 0xFB8E);
  dual(0x06AF, 0xFB92);
  return m;
}

const std::map<char16_t, ZorArabicTextRuntime::Forms>& ZorArabicTextRuntime::Map() {
  static const std::map<char16_t, Forms> map = BuildMap();
  return map;
}

const ZorArabicTextRuntime::Forms* ZorArabicTextRuntime::Find(char16_t c) {
  if (c < kFirstLetter || c > kLastLetter) return nullptr;
  return Letters().forms[c - kFirstLetter];
}

bool ZorArabicTextRuntime::IsArabicMark(char16_t c) { return c >= kFirstMark && c <= kLastMark; }

bool ZorArabicTextRuntime::IsArabicOrMark(char16_t c) { return IsArabicMark(c) || Find(c) != nullptr; }

bool ZorArabicTextRuntime::CanJoin(char16_t left, char16_t right) {
  const Forms* l = Find(left);
  const Forms* r = Find(right);
  return l && r && l->JoinNext && r->JoinPrevious;
}

int ZorArabicTextRuntime::FindPreviousLetter(std::u16string_view text, int index) {
  for (int i = std::min(index, static_cast<int>(text.size()) - 1); i >= 0; --i) {
    if (IsArabicMark(text[static_cast<std::size_t>(i)])) continue;
    return Find(text[static_cast<std::size_t>(i)]) ? i : -1;
  }
  return -1;
}

int ZorArabicTextRuntime::FindNextLetter(std::u16string_view text, int index) {
  for (int i = std::max(index, 0); i < static_cast<int>(text.size()); ++i) {
    if (IsArabicMark(text[static_cast<std::size_t>(i)])) continue;
    return Find(text[static_cast<std::size_t>(i)]) ? i : -1;
  }
  return -1;
}

bool ZorArabicTextRuntime::ContainsBaseArabic(std::u16string_view value) {
  return std::any_of(value.begin(), value.end(), [](char16_t c) { return Find(c) != nullptr; });
}

bool ZorArabicTextRuntime::ContainsBaseArabic(std::string_view value) {
  // The 41 letters lie in U+0621..U+06AF, two-byte sequences led by 0xD8..0xDA: only those are decoded.
  for (std::size_t i = 0; i + 1 < value.size(); ++i) {
    const auto lead = static_cast<unsigned char>(value[i]);
    if (lead < 0xD8 || lead > 0xDA) continue;
    const auto trail = static_cast<unsigned char>(value[i + 1]);
    if ((trail & 0xC0) != 0x80) continue;
    const auto c = static_cast<char16_t>(((lead & 0x1F) << 6) | (trail & 0x3F));
    if (Find(c)) return true;
  }
  return false;
}

std::u16string ZorArabicTextRuntime::ShapeArabicRun(std::u16string_view run) {
  std::u16string out(run);
  const int n = static_cast<int>(run.size());
  for (int i = 0; i < n; ++i) {
    const char16_t c = run[static_cast<std::size_t>(i)];
    const Forms* forms = Find(c);
    if (!forms) continue;  // a mark stays as it is
    const int p = FindPreviousLetter(run, i - 1);
    const int nx = FindNextLetter(run, i + 1);
    const bool joinsPrevious = p >= 0 && CanJoin(run[static_cast<std::size_t>(p)], c);
    const bool joinsNext = nx >= 0 && CanJoin(c, run[static_cast<std::size_t>(nx)]);
    out[static_cast<std::size_t>(i)] = joinsPrevious && joinsNext ? forms->Medial
                                       : joinsPrevious            ? forms->Final
                                       : joinsNext                ? forms->Initial
                                                                  : forms->Isolated;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::u16string ZorArabicTextRuntime::ShapeLine(std::u16string_view line) {
  if (line.empty() || !ContainsBaseArabic(line)) return std::u16string(line);
  std::vector<std::u16string> runs;
  std::size_t start = 0;
  while (start < line.size()) {
    const bool arabic = IsArabicOrMark(line[start]);
    std::size_t end = start + 1;
    while (end < line.size() && IsArabicOrMark(line[end]) == arabic) ++end;
    const std::u16string_view run = line.substr(start, end - start);
    runs.push_back(arabic ? ShapeArabicRun(run) : std::u16string(run));
    start = end;
  }
  std::u16string out;
  out.reserve(line.size());
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) out += *it;
  return out;
}

std::string ZorArabicTextRuntime::ShapeMultiline(std::string_view value) {
  const std::u16string text = engine::ToUtf16(value);
  std::u16string out;
  out.reserve(text.size());
  std::u16string line;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n' || (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
      out += ShapeLine(line);
      line.clear();
      if (i < text.size()) {
        if (text[i] == u'\r') ++i;  // CR LF ends the line like LF
        out += u'\n';
      }
      continue;
    }
    line += text[i];
  }
  return engine::ToUtf8(out);
}

engine::TextAnchor ZorArabicTextRuntime::MirrorLeftToRight(engine::TextAnchor alignment) {
  return TextAlignmentMirror::LeftToRight(alignment);
}

void ZorArabicTextRuntime::Apply() {
  if (ZorLocalizationRuntime::Current() != ZorLanguage::Arabic) return;
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    if (!text || text->text().empty()) continue;
    LogicalArabicText* companion = text->GetComponent<LogicalArabicText>();
    std::string source;
    if (ContainsBaseArabic(text->text())) {
      if (!companion) companion = text->gameObject()->AddComponent<LogicalArabicText>().get();
      if (!companion) continue;
      companion->Logical = text->text();
      source = text->text();
    } else if (companion && !companion->Logical.empty()) {
      source = companion->Logical;
    } else {
      continue;
    }
    text->SetText(ShapeMultiline(source));
    text->SetAlignment(MirrorLeftToRight(text->alignment()));
  }
}

void ZorArabicTextRuntime::RestoreLogicalText() {
  for (LogicalArabicText* companion : engine::FindObjectsOfType<LogicalArabicText>(true)) {
    if (!companion || companion->Logical.empty()) continue;
    if (auto* text = companion->GetComponent<engine::Text>()) text->SetText(companion->Logical);
    engine::Destroy(companion);
  }
}

void ZorArabicTextRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  auto* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  go->AddComponent<ZorArabicTextRuntime>();
}

engine::Ref<ZorArabicTextRuntime> ZorArabicTextRuntime::Instance() {
  return engine::Singleton<ZorArabicTextRuntime>::Get();
}

void ZorArabicTextRuntime::Awake() {
  if (!engine::Singleton<ZorArabicTextRuntime>::ClaimPersistent(this)) return;
  engine::SceneManager::sceneLoaded().Add(this, &ZorArabicTextRuntime::OnSceneLoaded);
  ZorLocalizationRuntime::LanguageChanged().Add(this, &ZorArabicTextRuntime::OnLanguageChanged);
  subscribed_ = true;
}

void ZorArabicTextRuntime::OnDestroy() {
  if (subscribed_) {
    engine::SceneManager::sceneLoaded().Remove(this, &ZorArabicTextRuntime::OnSceneLoaded);
    ZorLocalizationRuntime::LanguageChanged().Remove(this, &ZorArabicTextRuntime::OnLanguageChanged);
  }
  subscribed_ = false;
  engine::Singleton<ZorArabicTextRuntime>::Release(this);
}

void ZorArabicTextRuntime::Update() {
  const float now = engine::Time::unscaledTime();
  if (now < nextScan) return;
  nextScan = now + RestoreInterval;
  if (ZorLocalizationRuntime::Current() != ZorLanguage::Arabic) RestoreLogicalText();
}

void ZorArabicTextRuntime::LateUpdate() {
  if (ZorLocalizationRuntime::Current() == ZorLanguage::Arabic) Apply();
}

void ZorArabicTextRuntime::OnSceneLoaded(engine::Scene /*scene*/, engine::LoadSceneMode /*mode*/) { Apply(); }

void ZorArabicTextRuntime::OnLanguageChanged(ZorLanguage language) {
  if (language == ZorLanguage::Arabic) {
    Apply();
  } else {
    RestoreLogicalText();
  }
}

}  // namespace Zor::Localization
