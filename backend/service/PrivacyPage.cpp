/*
 * Builds the privacy page by joining fixed texts into one HTML string, and picks its language from
 * the request query. LanguageOf reduces a query to "ar" or "en", which Render takes as its
 * argument. The language changes only the attributes of the html element, not the texts.
 */
#include "backend/service/PrivacyPage.h"

namespace Zor::Backend::Service {

namespace {

// The texts are English in every language until the page gets its own translations.
constexpr std::string_view kNotice =
    "ZOR stores your profile, match progress and squad data when you sign in. Voice chat uses the microphone only "
    "after permission. You can play offline without an account. Account deletion permanently removes your account "
    "and associated game data.";

// Each entry becomes one list item and is inserted unescaped, so it must be valid HTML as written.
constexpr std::string_view kRemoved[] = {
    "your account and username (the name becomes free again) and the devices signed in to it;",
    "every session and refresh token, your e-mail sign-in, password and sign-in codes;",
    "your presence, profile, match results, loadout and owned items;",
    "your friendships, friend requests and squad invitations, sent and received;",
    "your squad membership (leadership passes to another member; a squad left empty goes) and your room memberships "
    "(the host passes on; a room left empty goes);",
    "your matchmaking ticket and your player directory entry.",
};

constexpr std::string_view kKept =
    "Rooms other players are still in stay, without you, and other players keep their own results. The server's "
    "request log keeps only the method, path, status and time of each request, never a user id, name, token or "
    "body. Deleted data is overwritten in the database files.";

constexpr std::string_view kDevice =
    "On your device the game forgets its session and device credentials, so the next sign-in creates a new, empty "
    "guest account. Your name, soldier, loadout choice, mission counters, wardrobe, settings and language stay on the "
    "device.";

} // namespace

// The first "lang=" pair decides: "x=1&lang=ar" skips "x=1" and gives "ar", while
// "lang=fr&lang=ar" gives "en". The value must match exactly, so "lang=ar-EG" is "en" too.
std::string PrivacyPage::LanguageOf(std::string_view query)
{
    while (!query.empty()) {
        const auto amp = query.find('&');
        // Without an '&', amp is npos and substr takes the whole rest.
        const std::string_view pair = query.substr(0, amp);
        if (pair == "lang=ar") {
            return "ar";
        }
        if (pair.substr(0, 5) == "lang=") {
            return "en";
        }
        // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and
        // the loop would not end.
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return "en";
}

std::string PrivacyPage::Render(std::string_view language)
{
    // Reduced to one of two constants, so the caller's text never gets into the markup.
    const std::string lang = language == "ar" ? "ar" : "en";
    std::string page = "<!DOCTYPE html>\n<html lang=\"" + lang + "\"" + (lang == "ar" ? " dir=\"rtl\"" : "") +
                       ">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>QAM privacy policy</title>\n</head>\n<body>\n<h1>Privacy policy</h1>\n<p>";
    page += kNotice;
    page += "</p>\n<h2>Account deletion</h2>\n<p>Deleting your account in the game (ACCOUNT &amp; PRIVACY, DELETE "
            "ACCOUNT, pressed twice) removes at once and for good:</p>\n<ul>\n";
    for (const auto item : kRemoved) {
        page += "<li>";
        page += item;
        page += "</li>\n";
    }
    page += "</ul>\n<p>";
    page += kKept;
    page += "</p>\n<p>";
    page += kDevice;
    page += "</p>\n</body>\n</html>\n";
    return page;
}

} // namespace Zor::Backend::Service
