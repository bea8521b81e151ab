/*
 * Translates the texts on screen in place, with no record of what they were: the shown string is
 * itself the source. ApplyAll hands each text to TranslateBlock, which looks for a key for the
 * whole text and then goes line by line. A line that is no key may still be a known word followed
 * by a value, and only the word is then replaced. Because a word is recognised in each language of
 * its row, a line that was already translated can be turned into another language or left as it is
 * by a repeated pass.
 */
#include "localization/ZorLocalizationCoverageRuntime.h"

#include <array>
#include <utility>
#include <vector>

#include "engine/text/Text.h"
#include "engine/ui/Text.h"
#include "localization/PrefixMatcher.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {
namespace {

// The arguments follow the order of ZorLanguage, because a row is indexed by the language value;
// two swapped strings would appear under each other's language.
TranslationTable::Row A(const char* en, const char* ar, const char* hi, const char* tr, const char* pt,
                        const char* id) {
  return {en, ar, hi, tr, pt, id};
}

/// Words that open a value line, tried in this order ("RANK POINTS" before "RANK").
constexpr std::array<std::string_view, 11> kValuePrefixes = {"PLACE #", "RANK POINTS ", "PRIMARY: ", "ALIVE ",
                                                             "KILLS ",  "AMMO ",        "MEDKITS ",  "RANK ",
                                                             "XP ",     "MATCHES ",     "WINS "};
// Has no trailing space, so it equals its entry in kValuePrefixes after trimming, which
// TranslateValueLine relies on when it compares the two.
constexpr std::string_view kPlace = "PLACE #";
constexpr std::string_view kSendingInvite = "Sending invite to";
constexpr std::string_view kEllipsis = "...";

std::string_view WithoutTrailingSpaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// What follows the head in s, counted in UTF-16 units and not in bytes, as a match that ignores
// case may have found a spelling of another byte length. From("RANK POINTS 1200", "RANK POINTS")
// skips 11 units and gives " 1200", with the space kept.
std::string From(std::string_view s, std::string_view head) {
  return engine::Utf16Substring(s, engine::Utf16Length(head));
}

/// Every text a line may begin with to stand for one of `words`: each word, then its row's strings in language
/// order, words in the order given; the first that a line begins with is what RecoverDynamicPrefix finds.
class WordPrefixes {
 public:
  // Candidates fills words_ and candidates_ while matcher_ is being initialised. This works
  // because both are declared before matcher_ and so are already constructed; keep that order.
  explicit WordPrefixes(std::vector<std::string_view> words) : matcher_(Candidates(words)) {}

  /// The index of the word a line begins with and the line with that word in English, or none.
  std::optional<std::pair<std::size_t, std::string>> Match(std::string_view line) const {
    const int found = matcher_.FirstMatch(line);
    if (found < 0) return std::nullopt;
    const Candidate& c = candidates_[static_cast<std::size_t>(found)];
    // A line that begins with the English word is returned as it stands. Otherwise the translated
    // word is cut off and the English one put in its place: "SIRA #7" becomes "PLACE #" + "7".
    std::string english = c.isWord ? std::string(line) : std::string(words_[c.word]) + From(line, c.shown);
    return std::make_pair(c.word, std::move(english));
  }

 private:
  struct Candidate {
    std::size_t word;
    std::string shown;
    bool isWord;
  };
  std::vector<std::string> Candidates(const std::vector<std::string_view>& words) {
    words_ = words;
    std::vector<std::string> texts;
    for (std::size_t w = 0; w < words.size(); ++w) {
      candidates_.push_back({w, std::string(words[w]), true});
      // A word without a row is still recognised, but in English only.
      if (const auto* row = ZorLocalizationCoverageRuntime::Table().Find(words[w])) {
        for (const std::string& shown : *row) {
          // An empty string would be the beginning of every line and hide all candidates after it.
          if (!shown.empty()) candidates_.push_back({w, shown, false});
        }
      }
    }
    // Same order as candidates_, so that the index FirstMatch returns can be used there directly.
    for (const Candidate& c : candidates_) texts.push_back(c.shown);
    return texts;
  }

  // Views, not copies: the words must outlive this object. Those passed in this file point to
  // string literals.
  std::vector<std::string_view> words_;
  std::vector<Candidate> candidates_;
  PrefixMatcher matcher_;
};

// Built on the first call, as it needs the finished table. The words lose their trailing space
// because the table's keys have none, and they keep the order of kValuePrefixes, so a match's
// index is valid in both.
const WordPrefixes& ValueWords() {
  static const WordPrefixes prefixes = [] {
    std::vector<std::string_view> words;
    for (std::string_view prefix : kValuePrefixes) words.push_back(WithoutTrailingSpaces(prefix));
    return WordPrefixes(words);
  }();
  return prefixes;
}

const WordPrefixes& InviteWords() {
  static const WordPrefixes prefixes({kSendingInvite});
  return prefixes;
}

}  // namespace

// The row copies come from the main table, and Shared dereferences what Find returns, so a key
// passed to it has to exist there. Each word of kValuePrefixes needs a row here to be recognised
// in its translated forms.
TranslationTable ZorLocalizationCoverageRuntime::BuildTable() {
  // Keys the main table also has take its rows, so both passes write the same strings.
  const auto Shared = [](std::string_view key) { return *ZorLocalizationRuntime::Table().Find(key); };
  TranslationTable t;
  t.Add(Shared("MATCH COMPLETE"));
  // The number sign is part of the key and of each translation, so the number can follow it
  // without a space.
  t.Add(A("PLACE #", "المركز #", "स्थान #", "SIRA #", "POSIÇÃO #", "POSISI #"));
  t.Add(A("RANK POINTS", "نقاط التصنيف", "रैंक अंक", "RÜTBE PUANI", "PONTOS DE RANK", "POIN PERINGKAT"));
  t.Add(A("PRIMARY:", "السلاح الأساسي:", "मुख्य:", "BİRİNCİL:", "PRIMÁRIA:", "UTAMA:"));
  t.Add(A("PROFILE LOADING...", "جارٍ تحميل الملف الشخصي...", "प्रोफ़ाइल लोड हो रही है...", "PROFİL YÜKLENİYOR...",
          "CARREGANDO PERFIL...", "MEMUAT PROFIL..."));
  t.Add(A("Open CAREER again in a moment.", "افتح المسيرة مرة أخرى بعد قليل.", "कुछ देर बाद करियर फिर खोलें।",
          "Birazdan KARİYER'i tekrar aç.", "Abra CARREIRA novamente em instantes.", "Buka KARIER lagi sebentar lagi."));
  t.Add(A("LOCAL OPERATIVE", "لاعب محلي", "स्थानीय ऑपरेटिव", "YEREL OPERATİF", "OPERADOR LOCAL", "OPERATIF LOKAL"));
  t.Add(A("Sign in to sync RANK, MATCHES, KILLS and WINS across devices.",
          "سجّل الدخول لمزامنة الرتبة والمباريات والقتلات والانتصارات بين أجهزتك.",
          "डिवाइसों के बीच रैंक, मैच, किल और जीत सिंक करने के लिए साइन इन करें।",
          "RÜTBE, MAÇLAR, LEŞ ve GALİBİYET bilgilerini cihazlar arasında eşitlemek için giriş yap.",
          "Entre para sincronizar RANK, PARTIDAS, ABATES e VITÓRIAS entre dispositivos.",
          "Masuk untuk menyinkronkan PERINGKAT, MATCH, KILL, dan MENANG antar perangkat."));
  t.Add(A("Your combat loadout is equipped for the next match.", "تم تجهيز عتادك القتالي للمباراة القادمة.",
          "आपका कॉम्बैट लोडआउट अगले मैच के लिए तैयार है।", "Savaş teçhizatın sonraki maç için hazır.",
          "Seu equipamento de combate está pronto para a próxima partida.",
          "Perlengkapan tempurmu siap untuk pertandingan berikutnya."));
  t.Add(A("Use the left/right arrows below your operative to change character.",
          "استخدم السهمين يمينًا ويسارًا أسفل الشخصية لتغييرها.", "किरदार बदलने के लिए ऑपरेटिव के नीचे बाएँ/दाएँ तीर इस्तेमाल करें।",
          "Karakteri değiştirmek için operatifin altındaki sol/sağ okları kullan.",
          "Use as setas esquerda/direita abaixo do operador para trocar de personagem.",
          "Gunakan panah kiri/kanan di bawah operatif untuk mengganti karakter."));
  t.Add(A("Selected appearance is kept in the lobby profile and synced when signed in.",
          "يُحفظ المظهر المختار في ملف الردهة وتتم مزامنته عند تسجيل الدخول.",
          "चुना गया रूप लॉबी प्रोफ़ाइल में सहेजा जाता है और साइन इन पर सिंक होता है।",
          "Seçilen görünüm lobi profilinde tutulur ve giriş yapıldığında eşitlenir.",
          "A aparência selecionada fica salva no perfil do lobby e é sincronizada ao entrar.",
          "Penampilan terpilih disimpan di profil lobi dan disinkronkan saat masuk."));
  t.Add(A("Enter the player name to send a squad invite. A squad will be created automatically if needed.",
          "أدخل اسم اللاعب لإرسال دعوة للفريق. سيتم إنشاء فريق تلقائيًا عند الحاجة.",
          "स्क्वाड आमंत्रण भेजने के लिए खिलाड़ी का नाम दर्ज करें। जरूरत होने पर स्क्वाड अपने आप बनेगा।",
          "Takım daveti göndermek için oyuncu adını gir. Gerekirse takım otomatik oluşturulur.",
          "Digite o nome do jogador para enviar um convite de esquadrão. Um esquadrão será criado automaticamente se "
          "necessário.",
          "Masukkan nama pemain untuk mengirim undangan skuad. Skuad akan dibuat otomatis bila diperlukan."));
  t.Add(Shared("Enter a player name first."));
  t.Add(Shared("Sign in first to create a squad and invite players."));
  t.Add(Shared("Squad service is not connected in this build."));
  t.Add(Shared("Sending invite to"));
  // The three spaces between the words belong to the key and are repeated in each translation.
  t.Add(A("YOU   READY", "أنت   جاهز", "आप   तैयार", "SEN   HAZIRSIN", "VOCÊ   PRONTO", "KAMU   SIAP"));
  t.Add(A("+ INVITE", "+ دعوة", "+ आमंत्रित", "+ DAVET", "+ CONVIDAR", "+ UNDANG"));
  t.Add(A("BATTLE ROYALE  •  REGION AUTO", "باتل رويال  •  المنطقة تلقائيًا", "बैटल रॉयल  •  क्षेत्र ऑटो",
          "BATTLE ROYALE  •  BÖLGE OTOMATİK", "BATTLE ROYALE  •  REGIÃO AUTO", "BATTLE ROYALE  •  REGION OTOMATIS"));
  t.Add(A("ONLINE  •  PING --", "متصل  •  البنغ --", "ऑनलाइन  •  पिंग --", "ÇEVRİMİÇİ  •  PING --", "ONLINE  •  PING --",
          "ONLINE  •  PING --"));
  t.Add(A("ONLINE  •  SOLO READY", "متصل  •  الفردي جاهز", "ऑनलाइन  •  सोलो तैयार", "ÇEVRİMİÇİ  •  SOLO HAZIR",
          "ONLINE  •  SOLO PRONTO", "ONLINE  •  SOLO SIAP"));
  t.Add(A("ONLINE  •  SQUAD READY", "متصل  •  الفريق جاهز", "ऑनलाइन  •  स्क्वाड तैयार", "ÇEVRİMİÇİ  •  TAKIM HAZIR",
          "ONLINE  •  ESQUADRÃO PRONTO", "ONLINE  •  SKUAD SIAP"));
  t.Add(A("Lobby state unavailable", "حالة الردهة غير متاحة", "लॉबी स्थिति उपलब्ध नहीं है", "Lobi durumu kullanılamıyor",
          "Estado do lobby indisponível", "Status lobi tidak tersedia"));
  // From here on the rows serve twice: as a whole text when the label stands alone, and as the
  // opening word of a value line.
  t.Add(Shared("ALIVE"));
  t.Add(Shared("KILLS"));
  t.Add(Shared("AMMO"));
  t.Add(Shared("MEDKITS"));
  t.Add(Shared("RANK"));
  t.Add(Shared("XP"));
  t.Add(Shared("MATCHES"));
  t.Add(Shared("WINS"));
  return t;
}

// Built on first use, which also builds from the main table at that moment and not during static
// initialisation.
const TranslationTable& ZorLocalizationCoverageRuntime::Table() {
  static const TranslationTable table = BuildTable();
  return table;
}

std::string ZorLocalizationCoverageRuntime::T(std::string_view english) {
  return Table().Translate(english, ZorLocalizationRuntime::Current());
}

std::string ZorLocalizationCoverageRuntime::RecoverKey(std::string_view current) { return Table().RecoverKey(current); }

// The single-prefix counterpart of WordPrefixes: gives the line with its opening word in English,
// or none if the prefix has no row or no string of the row opens the line. With "RANK POINTS", the
// line "POIN PERINGKAT 900" matches the Indonesian string and gives "RANK POINTS 900". The first
// match in language order wins, not the longest.
std::optional<std::string> ZorLocalizationCoverageRuntime::RecoverDynamicPrefix(std::string_view current,
                                                                                std::string_view englishPrefix) {
  if (engine::StartsWithIgnoreCase(current, englishPrefix)) return std::string(current);
  const TranslationTable::Row* row = Table().Find(englishPrefix);
  if (!row) return std::nullopt;
  for (const std::string& shown : *row) {
    if (!shown.empty() && engine::StartsWithIgnoreCase(current, shown)) {
      return std::string(englishPrefix) + From(current, shown);
    }
  }
  return std::nullopt;
}

// A whole-line key goes first, so "PROFILE LOADING..." is translated as one text before its ending
// or opening word is considered. Contains decides whether what RecoverKey returned is really a
// key.
std::string ZorLocalizationCoverageRuntime::TranslateLine(std::string_view source) {
  if (source.empty()) return std::string(source);
  if (const std::string key = RecoverKey(source); Table().Contains(key)) return T(key);
  return TranslateValueLine(source);
}

// In Turkish, "RANK POINTS 1200" splits into the word and "1200" and becomes "RÜTBE PUANI 1200".
// The next pass recognises the Turkish word, restores the English line and arrives at the same
// result, so repeated passes do not change it.
std::string ZorLocalizationCoverageRuntime::TranslateValueLine(std::string_view source) {
  if (const auto found = ValueWords().Match(source)) {
    const std::string_view word = WithoutTrailingSpaces(kValuePrefixes[found->first]);
    const std::string& english = found->second;
    const std::string label = T(word);
    // The number stays attached to the sign: "PLACE #3" becomes "POSISI #3" in Indonesian, where
    // the general case below would insert a space.
    if (word == kPlace) return label + From(english, word);
    // Leading spaces are dropped so that exactly one separates label and value. A word with
    // nothing after it gives an empty value and then the label alone, without a trailing space.
    const std::string value =
        engine::Utf16Length(english) > engine::Utf16Length(word) ? engine::TrimStart(From(english, word)) : "";
    return value.empty() ? label : label + " " + value;
  }
  // The dots are taken off before matching and put back at the end, so only the name lies between
  // them and the phrase: "Sending invite to P1..." leaves "P1". A line with the phrase but without
  // three dots is not handled here.
  if (source.ends_with(kEllipsis)) {
    const std::string_view head = source.substr(0, source.size() - kEllipsis.size());
    if (const auto found = InviteWords().Match(head)) {
      return T(kSendingInvite) + " " + engine::TrimStart(From(found->second, kSendingInvite)) + std::string(kEllipsis);
    }
  }
  // Unrecognised lines, such as plain names or numbers, come back unchanged.
  return std::string(source);
}

std::string ZorLocalizationCoverageRuntime::TranslateBlock(std::string_view source) {
  if (const std::string key = RecoverKey(source); Table().Contains(key)) return T(key);
  // A single line without a key: its key was looked for just now.
  if (source.find('\n') == std::string_view::npos) return source.empty() ? "" : TranslateValueLine(source);
  // Without this a carriage return would stay at the end of each line and, for one, hide the three
  // dots of an invite line. A text of several lines therefore comes back with plain line feeds
  // even if no word of it was translated.
  const std::string text = engine::Replace(source, "\r\n", "\n");
  std::vector<std::string> lines = engine::Split(text, '\n');
  for (std::string& line : lines) line = TranslateLine(line);
  return engine::Join(lines, "\n");
}

void ZorLocalizationCoverageRuntime::ApplyAll() {
  // Inactive objects are included, so a hidden panel is already translated when it is shown.
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    if (!text || text->text().empty()) continue;
    std::string result = TranslateBlock(text->text());
    // Written only when it differs, so the regular passes do not set unchanged texts again.
    if (result != text->text()) text->SetText(std::move(result));
  }
}

// Picks up texts written or created since the last pass, which raise no event here.
void ZorLocalizationCoverageRuntime::HandleInterval() { ApplyAll(); }

void ZorLocalizationCoverageRuntime::HandleSceneLoaded(engine::Scene /*scene*/, engine::LoadSceneMode /*mode*/) {
  ApplyAll();
}

// The argument is not needed: T reads the current language itself, so that must already be the new
// one when this is called.
void ZorLocalizationCoverageRuntime::HandleLanguageChanged(ZorLanguage /*language*/) { ApplyAll(); }

}  // namespace Zor::Localization
