#pragma once

#include <string>
#include <string_view>

namespace Zor::Backend::Service {

// The privacy page served at "/privacy/" beside the game API: the privacy notice the lobby shows and what an account
// deletion removes and keeps, as a small self-contained HTML document.
class PrivacyPage {
public:
    static constexpr std::string_view kPath = "/privacy";

    // The page's language from a request query ("lang=ar&..."): "ar" or "en"; anything else is "en".
    static std::string LanguageOf(std::string_view query);
    // The whole page, its html element carrying `language` ("en" or "ar", right-to-left for "ar").
    static std::string Render(std::string_view language);
};

} // namespace Zor::Backend::Service
