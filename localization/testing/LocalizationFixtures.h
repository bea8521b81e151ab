#pragma once
// Test helpers of the localization tests: a stand-in lobby canvas with the object names the language button looks
// for, and the checks every translation table must pass.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "localization/TranslationTable.h"

namespace Zor::Localization::testing {

/// "ProductionLobbyCanvas" (a canvas) with, when asked, "LobbyContentFrame" inside it and "SafeRoot" inside that (or
/// inside the canvas without a frame). Returns the canvas object.
inline engine::GameObject* BuildLobbyCanvas(bool withFrame, bool withSafeRoot,
                                            const std::string& canvasName = "ProductionLobbyCanvas") {
  auto* canvas = engine::GameObject::Create(canvasName);
  canvas->AddComponent<engine::Canvas>();
  engine::Transform* parent = canvas->transform();
  if (withFrame) {
    auto* frame = engine::GameObject::Create("LobbyContentFrame", parent);
    frame->AddComponent<engine::RectTransform>();
    parent = frame->transform();
  }
  if (withSafeRoot) {
    auto* safe = engine::GameObject::Create("SafeRoot", parent);
    auto* rt = safe->AddComponent<engine::RectTransform>().get();
    rt->SetAnchorMin({0.05f, 0.05f});
    rt->SetAnchorMax({0.95f, 0.95f});
  }
  return canvas;
}

/// Lengths of the runs of two or more spaces, in order.
inline std::vector<std::size_t> SpaceRuns(const std::string& s) {
  std::vector<std::size_t> runs;
  std::size_t n = 0;
  for (char c : s + '\x01') {
    if (c == ' ') {
      ++n;
      continue;
    }
    if (n >= 2) runs.push_back(n);
    n = 0;
  }
  return runs;
}

inline std::size_t Count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

/// True when the text has a cased letter and none of its letters is lower case.
inline bool IsUpperCaseText(const std::string& s) {
  bool cased = false;
  for (char32_t c : engine::ToUtf32(s)) {
    if (c == U'\u0131') return false;  // dotless i
    if (engine::ToUpperInvariant(c) != c) return false;
    if (engine::ToLowerInvariant(c) != c) cased = true;
  }
  return cased;
}

/// The conventions of a translation table: the English string is the key; every string is set; each translation
/// keeps the key's line breaks, bullets, runs of spaces, "..." and outer spaces; ZOR, Google and WebRTC stay Latin in
/// Arabic and Hindi; upper-case keys have upper-case Turkish, Portuguese and Indonesian strings; two rows share a
/// string only when `sharedRows` (1-based row pairs) lists them.
inline void ExpectTableConventions(const TranslationTable& table, const std::set<std::set<int>>& sharedRows) {
  const auto& rows = table.rows();
  std::map<std::string, std::set<int>> holders;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const std::string& key = row[0];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " " + key);
    EXPECT_NE(table.Find(key), nullptr);
    for (std::size_t lang = 0; lang < row.size(); ++lang) {
      const std::string& s = row[lang];
      SCOPED_TRACE("language " + std::to_string(lang) + " " + s);
      ASSERT_FALSE(s.empty());
      holders[s].insert(static_cast<int>(i + 1));
      EXPECT_EQ(Count(s, "\n"), Count(key, "\n"));
      EXPECT_EQ(Count(s, "•"), Count(key, "•"));
      EXPECT_EQ(SpaceRuns(s), SpaceRuns(key));
      EXPECT_EQ(Count(s, "..."), Count(key, "..."));
      EXPECT_EQ(s.ends_with("..."), key.ends_with("..."));
      EXPECT_EQ(s.front() == ' ', key.front() == ' ');
      EXPECT_EQ(s.back() == ' ', key.back() == ' ');
      if (lang == 1 || lang == 2) {
        for (const char* word : {"ZOR", "Google", "WebRTC"}) {
          if (engine::ContainsIgnoreCase(key, word)) {
            EXPECT_TRUE(engine::Contains(s, word)) << word;
          }
        }
      }
      if (lang >= 3 && IsUpperCaseText(key)) {
        EXPECT_TRUE(IsUpperCaseText(s));
      }
    }
  }
  for (const auto& [s, rowsHolding] : holders) {
    if (rowsHolding.size() < 2) continue;
    for (int a : rowsHolding) {
      for (int b : rowsHolding) {
        if (a < b) {
          EXPECT_TRUE(sharedRows.count({a, b})) << "rows " << a << " and " << b << " share \"" << s << "\"";
        }
      }
    }
  }
}

}  // namespace Zor::Localization::testing
