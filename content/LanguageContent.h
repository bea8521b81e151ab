#pragma once
// Code-built stand-in for the language button's icon strip "UI/language_icons": six equal cells side by side, one
// per language in ZorLanguage order (English leftmost, Indonesian rightmost), each a colour of its own.
#include <string_view>

namespace Zor::Content {

inline constexpr std::string_view kLanguageIconsPath = "UI/language_icons";
/// Pixels of one cell's side.
inline constexpr int kLanguageIconCell = 32;

/// Registers the icon strip.
void RegisterLanguageContent();

}  // namespace Zor::Content
