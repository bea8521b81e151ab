// The language service's translation table: 204 rows, each an English key and its Arabic, Hindi, Turkish, Brazilian
// Portuguese and Indonesian strings. Every translation keeps its key's line breaks, bullets, runs of spaces and
// trailing "..."; ZOR, Google and WebRTC stay in Latin letters; upper-case keys have upper-case translations where
// the script has letter case. Some strings serve several rows on purpose (START and STARTING in Indonesian, for
// example); the reverse lookup maps them to the earliest row.
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {
namespace {

// The arguments follow the order of ZorLanguage, as LanguageLabels does: English 0, Arabic 1,
// Hindi 2, Turkish 3, Brazilian Portuguese 4, Indonesian 5. All six have the same type, so two
// swapped languages still compile and show up only as wrong text on the screen. A new language
// needs a parameter here, a string in every row and a label in LanguageLabels.
TranslationTable::Row A(const char* en, const char* ar, const char* hi, const char* tr, const char* pt,
                        const char* id) {
  return {en, ar, hi, tr, pt, id};
}

}  // namespace

// Fills the rows that both lookups use: T goes from the key to a language's string,
// RecoverEnglishKey from a shown string back to the key of the earliest row that holds it. The
// order of the Add calls therefore carries meaning wherever two rows share a string; moving a
// group can change which key such a string recovers. Table calls this once and keeps the result
// for the rest of the run.
TranslationTable ZorLocalizationRuntime::BuildTable() {
  TranslationTable t;
  // Sign-in with Google and saving the appearance.
  t.Add(A("CONTINUE WITH GOOGLE", "المتابعة باستخدام Google", "Google से जारी रखें", "GOOGLE İLE DEVAM ET",
          "CONTINUAR COM GOOGLE", "LANJUTKAN DENGAN GOOGLE"));
  // The dots are part of the key and of the translations, as three full stops and not the single
  // ellipsis character. Recovery compares whole strings exactly, so a text that used the other
  // character would match no row.
  t.Add(A("Opening Google sign in...", "جارٍ فتح تسجيل الدخول عبر Google...", "Google साइन इन खोला जा रहा है...",
          "Google girişi açılıyor...", "Abrindo login do Google...", "Membuka masuk Google..."));
  t.Add(A("Google sign in failed", "فشل تسجيل الدخول عبر Google", "Google साइन इन विफल रहा", "Google girişi başarısız",
          "Falha no login do Google", "Masuk Google gagal"));
  t.Add(A("Signing out...", "جارٍ تسجيل الخروج...", "साइन आउट हो रहा है...", "Çıkış yapılıyor...", "Saindo...",
          "Sedang keluar..."));
  // Turkish and Indonesian keep the ampersand, while Arabic, Hindi and Portuguese write out the
  // word for it. The same holds for the other two keys with an ampersand, SAVE & CLOSE and ACCOUNT
  // & PRIVACY.
  t.Add(A("EQUIP & SAVE", "تجهيز وحفظ", "पहनें और सहेजें", "KUŞAN & KAYDET", "EQUIPAR E SALVAR", "PAKAI & SIMPAN"));
  t.Add(A("Saved on this device", "تم الحفظ على هذا الجهاز", "इस डिवाइस पर सहेजा गया", "Bu cihaza kaydedildi",
          "Salvo neste dispositivo", "Tersimpan di perangkat ini"));
  t.Add(A("Saved to account", "تم الحفظ في الحساب", "खाते में सहेजा गया", "Hesaba kaydedildi", "Salvo na conta",
          "Tersimpan ke akun"));
  t.Add(A("Saved locally; account sync pending", "تم الحفظ محليًا؛ مزامنة الحساب قيد الانتظار",
          "स्थानीय रूप से सहेजा गया; खाता सिंक बाकी है", "Yerel olarak kaydedildi; hesap eşitlemesi bekliyor",
          "Salvo localmente; sincronização da conta pendente", "Tersimpan lokal; sinkronisasi akun tertunda"));
  t.Add(A("Offline selection loaded", "تم تحميل الاختيار دون اتصال", "ऑफ़लाइन चयन लोड हुआ", "Çevrimdışı seçim yüklendi",
          "Seleção offline carregada", "Pilihan offline dimuat"));

  // Cosmetic slots.
  t.Add(A("HEAD", "الرأس", "सिर", "KAFA", "CABEÇA", "KEPALA"));
  // The slots run HEAD, FACE, TORSO, LEGS, BACKPACK, PARACHUTE, and the item rows below come in
  // threes in that order: helmets, visors, uniforms, trousers, packs, canopies. The lookups do not
  // depend on this order, as these strings are not shared with other rows; it makes a missing item
  // easy to spot.
  t.Add(A("FACE", "الوجه", "चेहरा", "YÜZ", "ROSTO", "WAJAH"));
  // TORSO is also the Portuguese word. A string that repeats inside one row is harmless: it
  // recovers this same key, and the key then leads to any of the languages.
  t.Add(A("TORSO", "الجذع", "धड़", "GÖVDE", "TORSO", "BADAN"));
  t.Add(A("LEGS", "الساقان", "पैर", "BACAKLAR", "PERNAS", "KAKI"));
  t.Add(A("BACKPACK", "حقيبة الظهر", "बैकपैक", "SIRT ÇANTASI", "MOCHILA", "RANSEL"));
  t.Add(A("PARACHUTE", "المظلة", "पैराशूट", "PARAŞÜT", "PARAQUEDAS", "PARASUT"));

  // Cosmetic items.
  t.Add(A("FIELD HELMET", "خوذة الميدان", "फ़ील्ड हेलमेट", "SAHA MİĞFERİ", "CAPACETE DE CAMPO", "HELM LAPANGAN"));
  t.Add(A("SAND HELMET", "خوذة رملية", "रेतीला हेलमेट", "KUM MİĞFERİ", "CAPACETE AREIA", "HELM PASIR"));
  t.Add(A("NIGHT HELMET", "خوذة ليلية", "रात्रि हेलमेट", "GECE MİĞFERİ", "CAPACETE NOTURNO", "HELM MALAM"));
  t.Add(A("CLEAR VISOR", "قناع شفاف", "पारदर्शी वाइज़र", "ŞEFFAF VİZÖR", "VISEIRA TRANSPARENTE", "VISOR BENING"));
  t.Add(A("AMBER VISOR", "قناع كهرماني", "एम्बर वाइज़र", "KEHRİBAR VİZÖR", "VISEIRA ÂMBAR", "VISOR AMBER"));
  t.Add(A("ICE VISOR", "قناع جليدي", "आइस वाइज़र", "BUZ VİZÖR", "VISEIRA GELO", "VISOR ES"));
  t.Add(A("FOREST UNIFORM", "زي الغابة", "जंगल वर्दी", "ORMAN ÜNİFORMASI", "UNIFORME FLORESTA", "SERAGAM HUTAN"));
  t.Add(A("DESERT UNIFORM", "زي الصحراء", "रेगिस्तानी वर्दी", "ÇÖL ÜNİFORMASI", "UNIFORME DESERTO", "SERAGAM GURUN"));
  t.Add(A("NIGHT UNIFORM", "زي ليلي", "रात्रि वर्दी", "GECE ÜNİFORMASI", "UNIFORME NOTURNO", "SERAGAM MALAM"));
  t.Add(A("FOREST TROUSERS", "سروال الغابة", "जंगल पतलून", "ORMAN PANTOLONU", "CALÇA FLORESTA", "CELANA HUTAN"));
  t.Add(A("DESERT TROUSERS", "سروال الصحراء", "रेगिस्तानी पतलून", "ÇÖL PANTOLONU", "CALÇA DESERTO", "CELANA GURUN"));
  // Item names are whole rows and not built from NIGHT and TROUSERS: Portuguese turns the word
  // order round, and its adjective follows the noun, as in CAPACETE NOTURNO but CALÇA NOTURNA.
  // Hindi does the same with रेतीला हेलमेट and रेतीली कैनोपी.
  t.Add(A("NIGHT TROUSERS", "سروال ليلي", "रात्रि पतलून", "GECE PANTOLONU", "CALÇA NOTURNA", "CELANA MALAM"));
  t.Add(A("FIELD PACK", "حقيبة الميدان", "फ़ील्ड पैक", "SAHA ÇANTASI", "MOCHILA DE CAMPO", "TAS LAPANGAN"));
  t.Add(A("SAND PACK", "حقيبة رملية", "रेतीला पैक", "KUM ÇANTASI", "MOCHILA AREIA", "TAS PASIR"));
  t.Add(A("RESCUE PACK", "حقيبة إنقاذ", "रेस्क्यू पैक", "KURTARMA ÇANTASI", "MOCHILA DE RESGATE", "TAS PENYELAMAT"));
  t.Add(A("FOREST CANOPY", "مظلة الغابة", "जंगल कैनोपी", "ORMAN KUBBESİ", "VELAME FLORESTA", "KANOPI HUTAN"));
  t.Add(A("SAND CANOPY", "مظلة رملية", "रेतीली कैनोपी", "KUM KUBBESİ", "VELAME AREIA", "KANOPI PASIR"));
  t.Add(A("NIGHT CANOPY", "مظلة ليلية", "रात्रि कैनोपी", "GECE KUBBESİ", "VELAME NOTURNO", "KANOPI MALAM"));

  // Lobby main screen, loadouts and missions.
  t.Add(A("START", "ابدأ", "शुरू करें", "BAŞLA", "INICIAR", "MULAI"));
  t.Add(A("SOLO", "فردي", "सोलो", "SOLO", "SOLO", "SOLO"));
  // TAKIM is the Turkish string of both SQUAD and TEAM. SQUAD stands first, so a shown TAKIM
  // recovers SQUAD and a change to Portuguese writes ESQUADRÃO. Turning the two rows round would
  // make it TEAM and EQUIPE.
  t.Add(A("SQUAD", "فريق", "स्क्वाड", "TAKIM", "ESQUADRÃO", "SKUAD"));
  t.Add(A("LOADOUT", "العتاد", "लोडआउट", "TEÇHİZAT", "EQUIPAMENTO", "PERLENGKAPAN"));
  t.Add(A("NEXT LOADOUT", "العتاد التالي", "अगला लोडआउट", "SONRAKİ TEÇHİZAT", "PRÓXIMO EQUIPAMENTO",
          "PERLENGKAPAN BERIKUTNYA"));
  t.Add(A("SELECTED", "محدد", "चयनित", "SEÇİLDİ", "SELECIONADO", "TERPILIH"));
  // PRIMARY, TACTICAL and MED KIT also appear inside the three-line loadout row further down. That
  // row is matched as one string and not put together from these, so a new wording must be entered
  // in both places.
  t.Add(A("PRIMARY", "الأساسي", "मुख्य", "BİRİNCİL", "PRIMÁRIA", "UTAMA"));
  t.Add(A("TACTICAL", "التكتيكي", "टैक्टिकल", "TAKTİK", "TÁTICO", "TAKTIS"));
  t.Add(A("RIFLE", "بندقية", "राइफल", "TÜFEK", "FUZIL", "SENAPAN"));
  // Two of this row's strings return in MEDKITS: İLK YARDIM in Turkish and MEDKIT in Indonesian.
  // This row stands first, so MED KIT is the key they recover. Arabic, Hindi and Portuguese have
  // different strings and keep the two keys apart.
  t.Add(A("MED KIT", "حقيبة علاج", "मेड किट", "İLK YARDIM", "KIT MÉDICO", "MEDKIT"));
  t.Add(A("ASSAULT", "هجومي", "असॉल्ट", "TAARRUZ", "ASSALTO", "SERBU"));
  t.Add(A("SCOUT", "استطلاع", "स्काउट", "KEŞİF", "BATEDOR", "PENGINTAI"));
  t.Add(A("HEAVY", "ثقيل", "भारी", "AĞIR", "PESADO", "BERAT"));
  t.Add(A("PLAY MATCHES", "العب المباريات", "मैच खेलें", "MAÇ OYNA", "JOGUE PARTIDAS", "MAINKAN PERTANDINGAN"));
  // This string and FINISH TOP 10 come back with their counts in the mission row of the section
  // panel. The wording is the same there in all six languages and has to be changed in both.
  t.Add(A("ELIMINATE ENEMIES", "اقضِ على الأعداء", "दुश्मनों को खत्म करें", "DÜŞMANLARI ETKİSİZ BIRAK", "ELIMINE INIMIGOS",
          "KALAHKAN MUSUH"));
  t.Add(A("FINISH TOP 10", "أنهِ ضمن أفضل 10", "टॉप 10 में आएँ", "İLK 10'DA BİTİR", "TERMINE NO TOP 10", "MASUK 10 BESAR"));

  // Squad.
  t.Add(A("CREATE / INVITE", "إنشاء / دعوة", "बनाएँ / आमंत्रित करें", "OLUŞTUR / DAVET ET", "CRIAR / CONVIDAR",
          "BUAT / UNDANG"));
  t.Add(A("CHECK INVITES", "تحقق من الدعوات", "आमंत्रण देखें", "DAVETLERİ KONTROL ET", "VER CONVITES", "CEK UNDANGAN"));
  t.Add(A("No pending invites", "لا توجد دعوات معلّقة", "कोई लंबित आमंत्रण नहीं", "Bekleyen davet yok",
          "Nenhum convite pendente", "Tidak ada undangan tertunda"));
  t.Add(A("Invite accepted", "تم قبول الدعوة", "आमंत्रण स्वीकार किया गया", "Davet kabul edildi", "Convite aceito",
          "Undangan diterima"));
  t.Add(
      A("Invite sent", "تم إرسال الدعوة", "आमंत्रण भेजा गया", "Davet gönderildi", "Convite enviado", "Undangan terkirim"));
  t.Add(A("Squad created", "تم إنشاء الفريق", "स्क्वाड बनाया गया", "Takım oluşturuldu", "Esquadrão criado",
          "Skuad dibuat"));
  t.Add(A("Squad service unavailable", "خدمة الفرق غير متاحة", "स्क्वाड सेवा उपलब्ध नहीं है", "Takım hizmeti kullanılamıyor",
          "Serviço de esquadrão indisponível", "Layanan skuad tidak tersedia"));
  t.Add(A("Only the squad leader can invite players", "يمكن لقائد الفريق فقط دعوة اللاعبين",
          "केवल स्क्वाड लीडर ही खिलाड़ियों को आमंत्रित कर सकता है", "Yalnızca takım lideri oyuncu davet edebilir",
          "Apenas o líder do esquadrão pode convidar jogadores", "Hanya pemimpin skuad yang dapat mengundang pemain"));
  t.Add(A("Sign in to invite players", "سجّل الدخول لدعوة اللاعبين", "खिलाड़ियों को आमंत्रित करने के लिए साइन इन करें",
          "Oyuncu davet etmek için giriş yap", "Entre para convidar jogadores", "Masuk untuk mengundang pemain"));
  // Enter player name, PLAYER NAME and the later Enter a player name first. are three separate
  // keys. This one has no full stop and the last has one; the full stop counts in the comparison.
  t.Add(A("Enter player name", "أدخل اسم اللاعب", "खिलाड़ी का नाम दर्ज करें", "Oyuncu adını gir",
          "Digite o nome do jogador", "Masukkan nama pemain"));
  t.Add(A("Player not found", "لم يتم العثور على اللاعب", "खिलाड़ी नहीं मिला", "Oyuncu bulunamadı",
          "Jogador não encontrado", "Pemain tidak ditemukan"));
  // Ready and READY are separate rows because Turkish, Portuguese and Indonesian keep the
  // difference in letter case. Arabic and Hindi have no case and use one string for both, so a
  // shown جاهز recovers this earlier row: a change from Arabic to Turkish writes Hazır, not HAZIR.
  t.Add(A("Ready", "جاهز", "तैयार", "Hazır", "Pronto", "Siap"));
  t.Add(A("Not ready", "غير جاهز", "तैयार नहीं", "Hazır değil", "Não está pronto", "Belum siap"));
  t.Add(A("Left squad", "غادرت الفريق", "स्क्वाड छोड़ दिया", "Takımdan ayrıldın", "Você saiu do esquadrão",
          "Keluar dari skuad"));
  t.Add(A("Create a squad first", "أنشئ فريقًا أولاً", "पहले स्क्वाड बनाएँ", "Önce bir takım oluştur",
          "Crie um esquadrão primeiro", "Buat skuad terlebih dahulu"));
  t.Add(A("Only the squad leader can start matchmaking", "يمكن لقائد الفريق فقط بدء البحث عن مباراة",
          "केवल स्क्वाड लीडर ही मैचमेकिंग शुरू कर सकता है", "Eşleştirmeyi yalnızca takım lideri başlatabilir",
          "Apenas o líder do esquadrão pode iniciar a busca de partida",
          "Hanya pemimpin skuad yang dapat memulai pencarian pertandingan"));
  t.Add(A("All squad members must be ready", "يجب أن يكون جميع أعضاء الفريق جاهزين",
          "स्क्वाड के सभी सदस्यों का तैयार होना ज़रूरी है", "Tüm takım üyeleri hazır olmalı",
          "Todos os membros do esquadrão devem estar prontos", "Semua anggota skuad harus siap"));
  t.Add(A("Searching for a match...", "جارٍ البحث عن مباراة...", "मैच खोजा जा रहा है...", "Maç aranıyor...",
          "Procurando partida...", "Mencari pertandingan..."));
  t.Add(A("READY", "جاهز", "तैयार", "HAZIR", "PRONTO", "SIAP"));

  // Lobby sections, account and player card.
  t.Add(A("LEAVE", "مغادرة", "छोड़ें", "AYRIL", "SAIR", "KELUAR"));
  t.Add(A("TEAM", "الفريق", "टीम", "TAKIM", "EQUIPE", "TIM"));
  t.Add(A("MISSIONS", "المهام", "मिशन", "GÖREVLER", "MISSÕES", "MISI"));
  t.Add(A("SETTINGS", "الإعدادات", "सेटिंग्स", "AYARLAR", "CONFIGURAÇÕES", "PENGATURAN"));
  t.Add(A("BATTLE MODE", "نمط المعركة", "युद्ध मोड", "SAVAŞ MODU", "MODO DE BATALHA", "MODE PERTEMPURAN"));
  t.Add(A("PLAYER", "اللاعب", "खिलाड़ी", "OYUNCU", "JOGADOR", "PEMAIN"));
  t.Add(A("YOU", "أنت", "आप", "SEN", "VOCÊ", "KAMU"));
  // GOLD and COINS stand alone here and once more together, with zero amounts, at the end of this
  // group. A change of wording belongs in both.
  t.Add(A("GOLD", "ذهب", "सोना", "ALTIN", "OURO", "EMAS"));
  t.Add(A("COINS", "عملات", "सिक्के", "JETON", "MOEDAS", "KOIN"));
  t.Add(A("ACCOUNT", "الحساب", "खाता", "HESAP", "CONTA", "AKUN"));
  t.Add(A("EMAIL", "البريد الإلكتروني", "ईमेल", "E-POSTA", "E-MAIL", "EMAIL"));
  t.Add(A("PASSWORD", "كلمة المرور", "पासवर्ड", "ŞİFRE", "SENHA", "KATA SANDI"));
  t.Add(A("PLAYER NAME", "اسم اللاعب", "खिलाड़ी का नाम", "OYUNCU ADI", "NOME DO JOGADOR", "NAMA PEMAIN"));
  t.Add(A("SIGN IN", "تسجيل الدخول", "साइन इन", "GİRİŞ YAP", "ENTRAR", "MASUK"));
  t.Add(A("CREATE ACCOUNT", "إنشاء حساب", "खाता बनाएँ", "HESAP OLUŞTUR", "CRIAR CONTA", "BUAT AKUN"));
  // SIGN OUT shares SAIR in Portuguese and KELUAR in Indonesian with LEAVE at the head of this
  // group. The earlier row decides the recovery, so KELUAR stands for LEAVE and becomes AYRIL in
  // Turkish.
  t.Add(A("SIGN OUT", "تسجيل الخروج", "साइन आउट", "ÇIKIŞ YAP", "SAIR", "KELUAR"));
  // Digits stay 0 to 9 in all the languages, Arabic and Hindi included. The number is part of the
  // key, so a fourth soldier needs a row of its own.
  t.Add(A("SOLDIER 01", "الجندي 01", "सैनिक 01", "ASKER 01", "SOLDADO 01", "PRAJURIT 01"));
  t.Add(A("SOLDIER 02", "الجندي 02", "सैनिक 02", "ASKER 02", "SOLDADO 02", "PRAJURIT 02"));
  t.Add(A("SOLDIER 03", "الجندي 03", "सैनिक 03", "ASKER 03", "SOLDADO 03", "PRAJURIT 03"));
  t.Add(A("ACCOUNT CONNECTED", "الحساب متصل", "खाता जुड़ा हुआ है", "HESAP BAĞLI", "CONTA CONECTADA", "AKUN TERHUBUNG"));
  t.Add(A("ACCOUNT OFFLINE", "الحساب غير متصل", "खाता ऑफ़लाइन", "HESAP ÇEVRİMDIŞI", "CONTA OFFLINE", "AKUN OFFLINE"));
  // One space stands on each side of the bullet here, two in the row below, and both belong to the
  // key. A text with other spacing matches neither row and is left as it is.
  t.Add(A("GUEST • OFFLINE MATCH", "ضيف • مباراة دون اتصال", "अतिथि • ऑफ़लाइन मैच", "MİSAFİR • ÇEVRİMDIŞI MAÇ",
          "CONVIDADO • PARTIDA OFFLINE", "TAMU • PERTANDINGAN OFFLINE"));
  // The level and the title are fixed parts of one key: another level would need another row, as
  // LV. is not among the value prefixes.
  t.Add(A("LV. 1  •  ROOKIE", "المستوى 1  •  مبتدئ", "स्तर 1  •  नौसिखिया", "SV. 1  •  ACEMİ", "NV. 1  •  NOVATO",
          "LV. 1  •  PEMULA"));
  // Two spaces stand before each amount and five between the two pairs, the same in all six
  // strings. The row fits the zero amounts alone; GOLD is not a value prefix, so this pass leaves
  // other numbers unchanged.
  t.Add(A("GOLD  0     COINS  0", "ذهب  0     عملات  0", "सोना  0     सिक्के  0", "ALTIN  0     JETON  0",
          "OURO  0     MOEDAS  0", "EMAS  0     KOIN  0"));

  // Settings.
  t.Add(A("MUSIC", "الموسيقى", "संगीत", "MÜZİK", "MÚSICA", "MUSIK"));
  t.Add(A("SFX", "المؤثرات", "इफ़ेक्ट्स", "EFEKTLER", "EFEITOS", "EFEK"));
  t.Add(A("GRAPHICS", "الرسومات", "ग्राफ़िक्स", "GRAFİK", "GRÁFICOS", "GRAFIS"));
  t.Add(A("LANGUAGE", "اللغة", "भाषा", "DİL", "IDIOMA", "BAHASA"));
  t.Add(A("ON", "تشغيل", "चालू", "AÇIK", "LIGADO", "NYALA"));
  // OFF and Closed, much further down, are both बंद in Hindi, and OFF is the earlier one. Turkish
  // has KAPALI for this row and Kapalı for Closed, which stay apart because recovery compares
  // letter case as well.
  t.Add(A("OFF", "إيقاف", "बंद", "KAPALI", "DESLIGADO", "MATI"));
  t.Add(A("LOW", "منخفض", "निम्न", "DÜŞÜK", "BAIXO", "RENDAH"));
  t.Add(A("MEDIUM", "متوسط", "मध्यम", "ORTA", "MÉDIO", "SEDANG"));
  t.Add(A("HIGH", "مرتفع", "उच्च", "YÜKSEK", "ALTO", "TINGGI"));
  // TOGGLE, CHANGE and SWAP are one word in Turkish, DEĞİŞTİR, and one in Hindi, बदलें. From those
  // languages all three recover TOGGLE: DEĞİŞTİR turns into ALTERNAR in Portuguese. Arabic,
  // Portuguese and Indonesian have three different words.
  t.Add(A("TOGGLE", "تبديل", "बदलें", "DEĞİŞTİR", "ALTERNAR", "UBAH"));
  t.Add(A("CHANGE", "تغيير", "बदलें", "DEĞİŞTİR", "MUDAR", "GANTI"));
  t.Add(A("SAVE & CLOSE", "حفظ وإغلاق", "सहेजें और बंद करें", "KAYDET & KAPAT", "SALVAR E FECHAR", "SIMPAN & TUTUP"));

  // Account and privacy.
  t.Add(A("PRIVACY", "الخصوصية", "गोपनीयता", "GİZLİLİK", "PRIVACIDADE", "PRIVASI"));
  t.Add(A("ACCOUNT & PRIVACY", "الحساب والخصوصية", "खाता और गोपनीयता", "HESAP & GİZLİLİK", "CONTA E PRIVACIDADE",
          "AKUN & PRIVASI"));
  t.Add(A("OPEN FULL POLICY", "فتح السياسة كاملة", "पूरी नीति खोलें", "TÜM POLİTİKAYI AÇ", "ABRIR POLÍTICA COMPLETA",
          "BUKA KEBIJAKAN LENGKAP"));
  // The four deletion texts share one verb per language, such as EXCLUIR in Portuguese and HAPUS
  // in Indonesian. A new word has to go into DELETE ACCOUNT, PRESS AGAIN TO DELETE, ACCOUNT
  // DELETED and DELETE FAILED together.
  t.Add(A("DELETE ACCOUNT", "حذف الحساب", "खाता हटाएँ", "HESABI SİL", "EXCLUIR CONTA", "HAPUS AKUN"));
  t.Add(A("PRESS AGAIN TO DELETE", "اضغط مرة أخرى للحذف", "हटाने के लिए फिर दबाएँ", "SİLMEK İÇİN TEKRAR BAS",
          "TOQUE DE NOVO PARA EXCLUIR", "TEKAN LAGI UNTUK MENGHAPUS"));
  t.Add(A("NO ACCOUNT", "لا يوجد حساب", "कोई खाता नहीं", "HESAP YOK", "SEM CONTA", "TIDAK ADA AKUN"));
  t.Add(A("ACCOUNT DELETED", "تم حذف الحساب", "खाता हटा दिया गया", "HESAP SİLİNDİ", "CONTA EXCLUÍDA", "AKUN DIHAPUS"));
  t.Add(A("DELETE FAILED", "فشل الحذف", "हटाना विफल रहा", "SİLME BAŞARISIZ", "FALHA AO EXCLUIR", "GAGAL MENGHAPUS"));
  // Each language is one string written in adjacent literals, which the compiler joins with
  // nothing between them; the space at the end of a broken line keeps the words apart. A comma
  // outside the quotes ends a language. Leaving one out would merge two languages and give A five
  // arguments, which does not compile.
  t.Add(
      A("ZOR stores your profile, match progress and squad data when you sign in. Voice chat uses the microphone "
        "only after permission. You can play offline without an account.",
        "يحفظ ZOR ملفك الشخصي وتقدّمك في المباريات وبيانات فريقك عند تسجيل الدخول. تستخدم الدردشة الصوتية "
        "الميكروفون فقط بعد الإذن. يمكنك اللعب دون اتصال بلا حساب.",
        "साइन इन करने पर ZOR आपकी प्रोफ़ाइल, मैच प्रगति और स्क्वाड डेटा सहेजता है। वॉइस चैट अनुमति के बाद ही "
        "माइक्रोफ़ोन का उपयोग करती है। आप बिना खाते के ऑफ़लाइन खेल सकते हैं।",
        "ZOR, giriş yaptığında profilini, maç ilerlemeni ve takım verilerini saklar. Sesli sohbet mikrofonu "
        "yalnızca izin verildikten sonra kullanır. Hesap olmadan çevrimdışı oynayabilirsin.",
        "O ZOR guarda seu perfil, progresso de partidas e dados do esquadrão quando você entra. O chat de voz usa "
        "o microfone somente após a permissão. Você pode jogar offline sem uma conta.",
        "ZOR menyimpan profil, progres pertandingan, dan data skuadmu saat kamu masuk. Obrolan suara hanya "
        "memakai mikrofon setelah diizinkan. Kamu bisa bermain offline tanpa akun."));
  // Repeats the row above word for word and adds a sentence on account deletion. The shorter row
  // does not match this text, as keys match whole, so both are needed, and a new wording of the
  // shared sentences goes into both.
  t.Add(
      A("ZOR stores your profile, match progress and squad data when you sign in. Voice chat uses the microphone "
        "only after permission. You can play offline without an account. Account deletion permanently removes "
        "your account and associated game data.",
        "يحفظ ZOR ملفك الشخصي وتقدّمك في المباريات وبيانات فريقك عند تسجيل الدخول. تستخدم الدردشة الصوتية "
        "الميكروفون فقط بعد الإذن. يمكنك اللعب دون اتصال بلا حساب. يؤدي حذف الحساب إلى إزالة حسابك وبيانات "
        "اللعب المرتبطة به نهائيًا.",
        "साइन इन करने पर ZOR आपकी प्रोफ़ाइल, मैच प्रगति और स्क्वाड डेटा सहेजता है। वॉइस चैट अनुमति के बाद ही "
        "माइक्रोफ़ोन का उपयोग करती है। आप बिना खाते के ऑफ़लाइन खेल सकते हैं। खाता हटाने से आपका खाता और उससे "
        "जुड़ा गेम डेटा स्थायी रूप से हट जाता है।",
        "ZOR, giriş yaptığında profilini, maç ilerlemeni ve takım verilerini saklar. Sesli sohbet mikrofonu "
        "yalnızca izin verildikten sonra kullanır. Hesap olmadan çevrimdışı oynayabilirsin. Hesap silme, "
        "hesabını ve ilişkili oyun verilerini kalıcı olarak kaldırır.",
        "O ZOR guarda seu perfil, progresso de partidas e dados do esquadrão quando você entra. O chat de voz usa "
        "o microfone somente após a permissão. Você pode jogar offline sem uma conta. A exclusão da conta remove "
        "permanentemente sua conta e os dados de jogo associados.",
        "ZOR menyimpan profil, progres pertandingan, dan data skuadmu saat kamu masuk. Obrolan suara hanya "
        "memakai mikrofon setelah diizinkan. Kamu bisa bermain offline tanpa akun. Penghapusan akun menghapus "
        "akun dan data game terkait secara permanen."));

  // Section panel.
  t.Add(A("SECTION", "القسم", "अनुभाग", "BÖLÜM", "SEÇÃO", "BAGIAN"));
  t.Add(A("Invite players and manage your squad before deployment.", "ادعُ اللاعبين وأدر فريقك قبل الانتشار.",
          "तैनाती से पहले खिलाड़ियों को आमंत्रित करें और अपना स्क्वाड संभालें।",
          "Sahaya inmeden önce oyuncuları davet et ve takımını yönet.",
          "Convide jogadores e gerencie seu esquadrão antes do envio.",
          "Undang pemain dan atur skuadmu sebelum diterjunkan."));
  // A three-line text is one key, line feeds included. TranslateDynamic does not split lines, so
  // the whole block must match, with two spaces on each side of the bullets.
  t.Add(A("PRIMARY  •  ASSAULT RIFLE\nSECONDARY  •  PISTOL\nTACTICAL  •  MED KIT",
          "الأساسي  •  بندقية هجومية\nالثانوي  •  مسدس\nالتكتيكي  •  حقيبة علاج",
          "मुख्य  •  असॉल्ट राइफल\nद्वितीय  •  पिस्तौल\nटैक्टिकल  •  मेड किट",
          "BİRİNCİL  •  TAARRUZ TÜFEĞİ\nİKİNCİL  •  TABANCA\nTAKTİK  •  İLK YARDIM",
          "PRIMÁRIA  •  RIFLE DE ASSALTO\nSECUNDÁRIA  •  PISTOLA\nTÁTICO  •  KIT MÉDICO",
          "UTAMA  •  SENAPAN SERBU\nSEKUNDER  •  PISTOL\nTAKTIS  •  MEDKIT"));
  // The runs of spaces put the counts in one column in English: 17 characters plus 3 spaces, again
  // 17 plus 3, then 13 plus 7, all 20. The translations keep the runs of 3, 3 and 7 whatever the
  // length of their words. The counts are part of the key, so the row fits 0 / 1, 0 / 3 and 0 / 1
  // alone.
  t.Add(A("SURVIVE 5 MINUTES   0 / 1\nELIMINATE ENEMIES   0 / 3\nFINISH TOP 10       0 / 1",
          "انجُ 5 دقائق   0 / 1\nاقضِ على الأعداء   0 / 3\nأنهِ ضمن أفضل 10       0 / 1",
          "5 मिनट तक बचे रहें   0 / 1\nदुश्मनों को खत्म करें   0 / 3\nटॉप 10 में आएँ       0 / 1",
          "5 DAKİKA HAYATTA KAL   0 / 1\nDÜŞMANLARI ETKİSİZ BIRAK   0 / 3\nİLK 10'DA BİTİR       0 / 1",
          "SOBREVIVA 5 MINUTOS   0 / 1\nELIMINE INIMIGOS   0 / 3\nTERMINE NO TOP 10       0 / 1",
          "BERTAHAN 5 MENIT   0 / 1\nKALAHKAN MUSUH   0 / 3\nMASUK 10 BESAR       0 / 1"));
  t.Add(A("APPEARANCE", "المظهر", "रूप", "GÖRÜNÜM", "APARÊNCIA", "PENAMPILAN"));
  t.Add(A("CAREER", "المسيرة", "करियर", "KARİYER", "CARREIRA", "KARIER"));

  // Touch controls.
  t.Add(A("FIRE", "إطلاق", "फ़ायर", "ATEŞ", "ATIRAR", "TEMBAK"));
  t.Add(A("AIM", "تصويب", "निशाना", "NİŞAN", "MIRAR", "BIDIK"));
  t.Add(A("JUMP", "قفز", "कूदें", "ZIPLA", "PULAR", "LOMPAT"));
  t.Add(A("RELOAD", "تلقيم", "रीलोड", "ŞARJÖR", "RECARREGAR", "ISI ULANG"));
  t.Add(A("HEAL", "علاج", "हील", "İYİLEŞ", "CURAR", "PULIH"));
  t.Add(A("USE", "استخدام", "उपयोग", "KULLAN", "USAR", "PAKAI"));
  // The last of the three rows with DEĞİŞTİR and बदलें. A pass within Turkish is steady all the
  // same: SWAP gives DEĞİŞTİR, that recovers TOGGLE, and TOGGLE gives DEĞİŞTİR again.
  t.Add(A("SWAP", "تبادل", "बदलें", "DEĞİŞTİR", "TROCAR", "TUKAR"));
  t.Add(A("SPRINT", "ركض", "दौड़ें", "KOŞ", "CORRER", "LARI"));

  // Voice chat.
  t.Add(A("VOICE", "الصوت", "वॉइस", "SES", "VOZ", "SUARA"));
  t.Add(A("VOICE OFFLINE", "الصوت غير متصل", "वॉइस ऑफ़लाइन", "SES ÇEVRİMDIŞI", "VOZ OFFLINE", "SUARA OFFLINE"));
  // The last word is the string of the READY row in all six languages, repeated here by hand, so
  // the two rows change together.
  t.Add(A("SQUAD VOICE • READY", "صوت الفريق • جاهز", "स्क्वाड वॉइस • तैयार", "TAKIM SESİ • HAZIR",
          "VOZ DO ESQUADRÃO • PRONTO", "SUARA SKUAD • SIAP"));
  t.Add(A("SQUAD VOICE • TALKING", "صوت الفريق • يتحدث", "स्क्वाड वॉइस • बोल रहे हैं", "TAKIM SESİ • KONUŞUYOR",
          "VOZ DO ESQUADRÃO • FALANDO", "SUARA SKUAD • BERBICARA"));
  t.Add(A("HOLD TO TALK", "اضغط مطولاً للتحدث", "बोलने के लिए दबाए रखें", "KONUŞMAK İÇİN BASILI TUT", "SEGURE PARA FALAR",
          "TAHAN UNTUK BICARA"));
  t.Add(A("TALKING...", "يتحدث...", "बोल रहे हैं...", "KONUŞUYOR...", "FALANDO...", "BERBICARA..."));
  t.Add(A("Voice runtime not connected", "نظام الصوت غير متصل", "वॉइस रनटाइम कनेक्ट नहीं है",
          "Ses çalışma zamanı bağlı değil", "Runtime de voz não conectado", "Runtime suara tidak terhubung"));
  t.Add(A("Voice connected", "تم اتصال الصوت", "वॉइस कनेक्ट हो गया", "Ses bağlandı", "Voz conectada", "Suara terhubung"));
  t.Add(A("Voice connection failed", "فشل اتصال الصوت", "वॉइस कनेक्शन विफल रहा", "Ses bağlantısı başarısız",
          "Falha na conexão de voz", "Koneksi suara gagal"));
  t.Add(A("Voice disconnected", "انقطع اتصال الصوت", "वॉइस डिस्कनेक्ट हो गया", "Ses bağlantısı kesildi",
          "Voz desconectada", "Suara terputus"));
  // TranslateDynamic puts this string in front of a connection state: WebRTC: Failed is shown as
  // CONEXÃO DE VOZ: Falhou in Portuguese. The colon is added there, so it is not in the row.
  t.Add(A("VOICE CONNECTION", "اتصال الصوت", "वॉइस कनेक्शन", "SES BAĞLANTISI", "CONEXÃO DE VOZ", "KONEKSI SUARA"));
  t.Add(A("Preparing squad voice...", "جارٍ تجهيز صوت الفريق...", "स्क्वाड वॉइस तैयार हो रही है...",
          "Takım sesi hazırlanıyor...", "Preparando voz do esquadrão...", "Menyiapkan suara skuad..."));
  // The nine voice messages from here to the one about an empty response end in a full stop, which
  // is part of the key; Hindi closes them with the danda, ।. A message sent without its full stop
  // would match no row.
  t.Add(A("Voice service endpoint is not configured.", "لم يتم إعداد عنوان خدمة الصوت.",
          "वॉइस सेवा एंडपॉइंट कॉन्फ़िगर नहीं है।", "Ses hizmeti uç noktası yapılandırılmamış.",
          "O endpoint do serviço de voz não está configurado.", "Endpoint layanan suara belum dikonfigurasi."));
  t.Add(A("Voice signaling endpoint is not configured.", "لم يتم إعداد عنوان إشارات الصوت.",
          "वॉइस सिग्नलिंग एंडपॉइंट कॉन्फ़िगर नहीं है।", "Ses sinyalleşme uç noktası yapılandırılmamış.",
          "O endpoint de sinalização de voz não está configurado.", "Endpoint pensinyalan suara belum dikonfigurasi."));
  t.Add(A("Microphone permission denied.", "تم رفض إذن الميكروفون.", "माइक्रोफ़ोन की अनुमति नहीं मिली।",
          "Mikrofon izni reddedildi.", "Permissão do microfone negada.", "Izin mikrofon ditolak."));
  t.Add(A("Could not start microphone.", "تعذّر تشغيل الميكروفون.", "माइक्रोफ़ोन शुरू नहीं हो सका।",
          "Mikrofon başlatılamadı.", "Não foi possível iniciar o microfone.", "Tidak dapat memulai mikrofon."));
  t.Add(A("Microphone did not begin capturing audio.", "لم يبدأ الميكروفون في التقاط الصوت.",
          "माइक्रोफ़ोन ने ऑडियो कैप्चर करना शुरू नहीं किया।", "Mikrofon ses yakalamaya başlamadı.",
          "O microfone não começou a captar áudio.", "Mikrofon tidak mulai merekam audio."));
  t.Add(A("Voice AudioSource setup failed.", "فشل إعداد مصدر الصوت.", "वॉइस ऑडियो सोर्स सेटअप विफल रहा।",
          "Ses AudioSource kurulumu başarısız.", "Falha ao configurar o AudioSource de voz.",
          "Penyiapan AudioSource suara gagal."));
  t.Add(A("Voice runtime is not initialized.", "لم تتم تهيئة نظام الصوت.", "वॉइस रनटाइम शुरू नहीं हुआ है।",
          "Ses çalışma zamanı başlatılmadı.", "O runtime de voz não foi inicializado.",
          "Runtime suara belum diinisialisasi."));
  // SDP, the Session Description Protocol of WebRTC, stays in Latin letters in all the languages.
  t.Add(A("Invalid remote SDP.", "SDP البعيد غير صالح.", "रिमोट SDP अमान्य है।", "Uzak SDP geçersiz.",
          "SDP remoto inválido.", "SDP jarak jauh tidak valid."));
  t.Add(A("Empty voice signaling response.", "استجابة إشارات الصوت فارغة.", "वॉइस सिग्नलिंग प्रतिक्रिया खाली है।",
          "Ses sinyalleşme yanıtı boş.", "Resposta vazia da sinalização de voz.", "Respons pensinyalan suara kosong."));
  // No full stop here, unlike the row above: TranslateDynamic adds a colon and the detail. Invalid
  // voice signaling response: 500 comes out as Ses sinyalleşme yanıtı geçersiz: 500 in Turkish.
  // The detail itself is not translated.
  t.Add(A("Invalid voice signaling response", "استجابة خدمة الصوت غير صالحة", "वॉइस सिग्नलिंग प्रतिक्रिया अमान्य है",
          "Ses sinyalleşme yanıtı geçersiz", "A resposta da sinalização de voz é inválida",
          "Respons pensinyalan suara tidak valid"));
  t.Add(A("Voice sync retrying", "إعادة محاولة مزامنة الصوت", "वॉइस सिंक फिर से कोशिश कर रहा है",
          "Ses eşitlemesi yeniden deneniyor", "Tentando sincronizar a voz novamente",
          "Mencoba ulang sinkronisasi suara"));
  t.Add(A("Voice renegotiation retrying", "إعادة محاولة التفاوض على الصوت", "वॉइस रीनेगोशिएशन फिर से कोशिश कर रहा है",
          "Ses yeniden anlaşması yeniden deneniyor", "Tentando renegociar a voz novamente",
          "Mencoba ulang negosiasi ulang suara"));
  t.Add(A("Voice stopped", "توقف الصوت", "वॉइस बंद हो गया", "Ses durduruldu", "Voz interrompida", "Suara dihentikan"));
  t.Add(A("WebRTC audio ready", "صوت WebRTC جاهز", "WebRTC ऑडियो तैयार है", "WebRTC sesi hazır", "Áudio WebRTC pronto",
          "Audio WebRTC siap"));
  t.Add(A("Microphone muted", "الميكروفون مكتوم", "माइक्रोफ़ोन म्यूट है", "Mikrofon sessizde", "Microfone mudo",
          "Mikrofon dibisukan"));
  t.Add(
      A("Microphone live", "الميكروفون مفعّل", "माइक्रोफ़ोन चालू है", "Mikrofon açık", "Microfone ativo", "Mikrofon aktif"));
  t.Add(A("Not signed in.", "لم يتم تسجيل الدخول.", "साइन इन नहीं है।", "Giriş yapılmadı.", "Sessão não iniciada.",
          "Belum masuk."));
  // Six WebRTC connection states start here, looked up by T once the WebRTC: prefix is cut off.
  // The Portuguese adjectives are feminine to agree with CONEXÃO in front of them, as in CONEXÃO
  // DE VOZ: Conectada. Beside a masculine noun they would need rows of their own.
  t.Add(A("New", "جديد", "न्यू", "Yeni", "Nova", "Baru"));
  t.Add(A("Connecting", "جارٍ الاتصال", "कनेक्ट हो रहा है", "Bağlanıyor", "Conectando", "Menghubungkan"));
  t.Add(A("Connected", "متصل", "कनेक्ट है", "Bağlandı", "Conectada", "Terhubung"));
  t.Add(A("Disconnected", "غير متصل", "डिस्कनेक्ट है", "Bağlantı kesildi", "Desconectada", "Terputus"));
  t.Add(A("Failed", "فشل", "विफल", "Başarısız", "Falhou", "Gagal"));
  t.Add(A("Closed", "مغلق", "बंद", "Kapalı", "Fechada", "Ditutup"));

  // Match, results and HUD.
  t.Add(A("RETURN TO LOBBY", "العودة إلى الردهة", "लॉबी में लौटें", "LOBİYE DÖN", "VOLTAR AO LOBBY", "KEMBALI KE LOBI"));
  // The coverage pass has this key too, and a test compares the rows of shared keys string by
  // string. A change to this row goes into the coverage table as well.
  t.Add(
      A("MATCH COMPLETE", "انتهت المباراة", "मैच समाप्त", "MAÇ TAMAMLANDI", "PARTIDA CONCLUÍDA", "PERTANDINGAN SELESAI"));
  // MENANG is Indonesian for both VICTORY and WINS, and recovers VICTORY, the earlier row. Lines
  // with a value are not touched by this: WINS 3 is matched by its prefix, and the resulting
  // MENANG 3 is in no row.
  t.Add(A("VICTORY", "انتصار", "विजय", "ZAFER", "VITÓRIA", "MENANG"));
  t.Add(A("DEFEAT", "هزيمة", "हार", "YENİLGİ", "DERROTA", "KALAH"));
  t.Add(A("YOU WIN!", "لقد فزت!", "आप जीत गए!", "KAZANDIN!", "VOCÊ VENCEU!", "KAMU MENANG!"));
  t.Add(A("You are the last player alive", "أنت آخر لاعب على قيد الحياة", "आप आखिरी जीवित खिलाड़ी हैं",
          "Hayatta kalan son oyuncu sensin", "Você é o último jogador vivo", "Kamu pemain terakhir yang masih hidup"));
  // The colon is in the key, and Winner: is not one of the runtime's prefixes, so in this pass the
  // label matches when it stands alone, without a name after it.
  t.Add(A("Winner:", "الفائز:", "विजेता:", "Kazanan:", "Vencedor:", "Pemenang:"));
  t.Add(A("No player remains alive", "لم يبقَ أي لاعب على قيد الحياة", "कोई खिलाड़ी जीवित नहीं बचा",
          "Hayatta kalan oyuncu yok", "Nenhum jogador continua vivo", "Tidak ada pemain yang tersisa hidup"));
  t.Add(A("ZONE", "المنطقة", "ज़ोन", "BÖLGE", "ZONA", "ZONA"));
  // HP, ARMOR and STARTING are value prefixes as well as keys of their own, like the statistic
  // words near the end: HP 75 finds this row and becomes CAN 75 in Turkish. Without the row the
  // English word would stay in front of the number.
  t.Add(A("HP", "الصحة", "एचपी", "CAN", "VIDA", "HP"));
  t.Add(A("ARMOR", "الدرع", "कवच", "ZIRH", "ARMADURA", "ARMOR"));
  t.Add(A("LOADING MATCH", "جارٍ تحميل المباراة", "मैच लोड हो रहा है", "MAÇ YÜKLENİYOR", "CARREGANDO PARTIDA",
          "MEMUAT PERTANDINGAN"));
  // MULAI is also the Indonesian string of START, an earlier row, so it recovers START. With a
  // number the value prefix is used: STARTING 5 becomes BAŞLIYOR 5 in Turkish, and as that line is
  // in no row, the next pass here leaves it as it is.
  t.Add(A("STARTING", "تبدأ خلال", "शुरू हो रहा है", "BAŞLIYOR", "INICIANDO", "MULAI"));
  t.Add(A("WAITING", "في الانتظار", "प्रतीक्षा", "BEKLENİYOR", "AGUARDANDO", "MENUNGGU"));
  t.Add(A("ACTIVE", "نشطة", "सक्रिय", "AKTİF", "ATIVA", "AKTIF"));
  t.Add(A("FINISHED", "انتهت", "समाप्त", "BİTTİ", "ENCERRADA", "SELESAI"));
  t.Add(A("INTERACT", "تفاعل", "इंटरैक्ट", "ETKİLEŞİM", "INTERAGIR", "INTERAKSI"));

  // Sign-in panel.
  t.Add(A("Signing in...", "جارٍ تسجيل الدخول...", "साइन इन हो रहा है...", "Giriş yapılıyor...", "Entrando...",
          "Sedang masuk..."));
  t.Add(
      A("Sign in failed", "فشل تسجيل الدخول", "साइन इन विफल रहा", "Giriş başarısız", "Falha ao entrar", "Gagal masuk"));
  t.Add(A("Creating account...", "جارٍ إنشاء الحساب...", "खाता बनाया जा रहा है...", "Hesap oluşturuluyor...",
          "Criando conta...", "Membuat akun..."));
  t.Add(A("Could not create account", "تعذّر إنشاء الحساب", "खाता नहीं बन सका", "Hesap oluşturulamadı",
          "Não foi possível criar a conta", "Tidak dapat membuat akun"));
  t.Add(A("Account created. Verify your email, then sign in.", "تم إنشاء الحساب. أكّد بريدك الإلكتروني ثم سجّل الدخول.",
          "खाता बन गया। अपना ईमेल सत्यापित करें, फिर साइन इन करें।",
          "Hesap oluşturuldu. E-postanı doğrula, ardından giriş yap.",
          "Conta criada. Confirme seu e-mail e depois entre.", "Akun dibuat. Verifikasi emailmu, lalu masuk."));
  // Portuguese has Conectado here and Conectada for the WebRTC state Connected. One letter keeps
  // the two apart, so each recovers its own key.
  t.Add(A("Signed in", "تم تسجيل الدخول", "साइन इन हो गया", "Giriş yapıldı", "Conectado", "Berhasil masuk"));
  // Begins with the text of the row above, but rows match whole, so the part about the profile is
  // not lost.
  t.Add(A("Signed in, but profile could not be loaded", "تم تسجيل الدخول، لكن تعذّر تحميل الملف الشخصي",
          "साइन इन हो गया, लेकिन प्रोफ़ाइल लोड नहीं हो सकी", "Giriş yapıldı ancak profil yüklenemedi",
          "Conectado, mas não foi possível carregar o perfil", "Berhasil masuk, tetapi profil tidak dapat dimuat"));
  // The 6 stands in the key and in all five translations. Another minimum length in the message
  // means editing all six strings, and the source text that is looked up must change with them.
  t.Add(A("Enter a valid email and a password of at least 6 characters",
          "أدخل بريدًا إلكترونيًا صالحًا وكلمة مرور من 6 أحرف على الأقل", "मान्य ईमेल और कम से कम 6 अक्षरों का पासवर्ड दर्ज करें",
          "Geçerli bir e-posta ve en az 6 karakterli bir şifre gir",
          "Digite um e-mail válido e uma senha de pelo menos 6 caracteres",
          "Masukkan email yang valid dan kata sandi minimal 6 karakter"));

  // Statistic words.
  t.Add(A("ALIVE", "الأحياء", "जीवित", "HAYATTA", "VIVOS", "HIDUP"));
  // The value prefixes are these words with one space behind them, and TranslateDynamic cuts that
  // space off to find the row. A word added here without its prefix in kValuePrefixes is
  // translated only when it stands alone.
  t.Add(A("KILLS", "القتلات", "किल्स", "LEŞ", "ABATES", "KILL"));
  t.Add(A("AMMO", "الذخيرة", "गोला-बारूद", "MERMİ", "MUNIÇÃO", "AMUNISI"));
  t.Add(A("MEDKITS", "حقائب العلاج", "मेडकिट", "İLK YARDIM", "KITS MÉDICOS", "MEDKIT"));
  // Portuguese keeps RANK, so in that language RANK 7 is matched by its prefix again on each pass
  // and comes out the same.
  t.Add(A("RANK", "الرتبة", "रैंक", "RÜTBE", "RANK", "PERINGKAT"));
  t.Add(A("XP", "الخبرة", "XP", "XP", "XP", "XP"));
  t.Add(A("MATCHES", "المباريات", "मैच", "MAÇLAR", "PARTIDAS", "MATCH"));
  t.Add(A("WINS", "الانتصارات", "जीत", "GALİBİYET", "VITÓRIAS", "MENANG"));

  // Invite dialog and zone warning.
  t.Add(A("INVITE PLAYER", "دعوة لاعب", "खिलाड़ी आमंत्रित करें", "OYUNCU DAVET ET", "CONVIDAR JOGADOR", "UNDANG PEMAIN"));
  t.Add(A("SEND", "إرسال", "भेजें", "GÖNDER", "ENVIAR", "KIRIM"));
  t.Add(A("CLOSE", "إغلاق", "बंद करें", "KAPAT", "FECHAR", "TUTUP"));
  t.Add(A("Enter a player name first.", "أدخل اسم اللاعب أولاً.", "पहले खिलाड़ी का नाम दर्ज करें।", "Önce oyuncu adını gir.",
          "Digite o nome do jogador primeiro.", "Masukkan nama pemain terlebih dahulu."));
  t.Add(A("Sign in first to create a squad and invite players.", "سجّل الدخول أولاً لإنشاء فريق ودعوة اللاعبين.",
          "स्क्वाड बनाने और खिलाड़ियों को आमंत्रित करने के लिए पहले साइन इन करें।",
          "Takım oluşturmak ve oyuncu davet etmek için önce giriş yap.",
          "Entre primeiro para criar um esquadrão e convidar jogadores.",
          "Masuk terlebih dahulu untuk membuat skuad dan mengundang pemain."));
  t.Add(A("Squad service is not connected in this build.", "خدمة الفرق غير متصلة في هذا الإصدار.",
          "इस बिल्ड में स्क्वाड सेवा कनेक्ट नहीं है।", "Bu sürümde takım hizmeti bağlı değil.",
          "O serviço de esquadrão não está conectado nesta versão.", "Layanan skuad tidak terhubung pada build ini."));
  t.Add(A("RETURN TO THE SAFE ZONE", "عُد إلى المنطقة الآمنة", "सुरक्षित ज़ोन में लौटें", "GÜVENLİ BÖLGEYE DÖN",
          "VOLTE PARA A ZONA SEGURA", "KEMBALI KE ZONA AMAN"));
  // The row ends before the name: TranslateDynamic adds a space and what follows the prefix, so
  // Sending invite to Kaya becomes Mengirim undangan ke Kaya in Indonesian. In Turkish the name
  // comes after the whole phrase, Davet gönderiliyor Kaya. The coverage pass has this key too, so
  // both tables change together.
  t.Add(A("Sending invite to", "جارٍ إرسال الدعوة إلى", "आमंत्रण भेजा जा रहा है", "Davet gönderiliyor",
          "Enviando convite para", "Mengirim undangan ke"));
  return t;
}

}  // namespace Zor::Localization
