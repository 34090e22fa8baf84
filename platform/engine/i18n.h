// Message catalogs: the texts the game shows, in the player's language.
//
// English is the source language: every text is written in English in the scenes and the code,
// and a catalog (a gettext .po file, content/locale/CODE.po) maps each English text to its
// translation. Translation happens where a text is shown (the UI painter, the layout report),
// so the game's own logic and its saved data only ever see English.
//
// Texts that the game builds with numbers in them ("TARGET: 40/100") are looked up with each
// run of digits replaced by a numbered placeholder ("TARGET: {0}/{1}"), and the numbers put
// back into the translation, wherever the translator moved the placeholders.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::i18n {

struct CatalogError {
  std::string file;
  int line = 0;
  std::string what;
  std::string text() const;  // "FILE:LINE: what"
};

struct CatalogEntry {
  std::string context;  // msgctxt, empty when none
  std::string id;       // the English text
  std::string str;      // the translation; empty when untranslated
  bool fuzzy = false;
  int line = 0;  // where its msgid is
};

class Catalog {
 public:
  // Parses a .po file's text; nullopt (with the errors) when it does not parse. Entries whose
  // placeholders differ from their English text's are errors too, named by file and line.
  static std::optional<Catalog> parse(std::string_view text, const std::string& file,
                                      std::vector<CatalogError>* errors);
  // Reads and parses a file (regular files of at most 4 MiB).
  static std::optional<Catalog> load(const std::string& path, std::vector<CatalogError>* errors);

  // The translation of `id`, or nullptr when there is none (missing, empty or fuzzy).
  const std::string* find(std::string_view id) const;
  const std::vector<CatalogEntry>& entries() const { return entries_; }
  // The header's "Language:" field.
  const std::string& language() const { return language_; }

 private:
  std::vector<CatalogEntry> entries_;
  std::map<std::string, std::size_t, std::less<>> index_;
  std::string language_;
};

// The placeholders of a message, in order: {N} and printf-style conversions (%d, %s, %.1f...).
std::vector<std::string> placeholders(std::string_view s);
// Whether two messages have the same placeholders (as a multiset: a translation may reorder).
bool samePlaceholders(std::string_view english, std::string_view translation);

// `text` with each run of digits outside markup tags (<color=#ffa800>) replaced by {0}, {1}...;
// the runs go to `numbers` when given.
std::string numberPattern(std::string_view text, std::vector<std::string>* numbers = nullptr);

// The languages the game ships: "en" (the source), then the catalogs' codes.
inline constexpr const char* kLanguages[] = {"en", "es", "hi", "th"};
// The settings' saved choice: 0 the system's language, N the Nth of kLanguages.
inline constexpr const char* kLanguagePref = "Language";
// A pseudo-language for layout checks: accented Latin, about 40 % longer than the English.
inline constexpr const char* kPseudo = "qps";

// The language to use: the --lang flag; else the one saved in the settings (a code); else the
// system's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, in that order: "hi_IN.UTF-8" means "hi"); else
// English. Codes the game has no catalog for are passed over. `env` reads a variable (nullptr
// when unset).
std::string chooseLanguage(const std::string& flag, const std::string& saved,
                           const char* (*env)(const char*));
bool isLanguage(std::string_view code);  // shipped, or the pseudo-language

// The language texts are shown in, for the whole process. Setting a language loads
// content/locale/CODE.po from the content root; a catalog that does not load leaves English
// on, with the error logged. Returns false then.
bool setLanguage(const std::string& code, std::string* error = nullptr);
const std::string& language();
// Uses a catalog given directly (tests); nullptr goes back to English.
void useCatalog(std::shared_ptr<const Catalog> catalog, const std::string& code);

// The text as the player sees it in the current language. English texts with no entry are
// shown as they are, with one warning per text for a catalog that lacks them.
const std::string& shown(const std::string& english);

// Every catalog in DIR/locale (*.po): errors for one that does not parse or whose entries'
// placeholders differ from the English, as "FILE:LINE: what" lines with FILE relative to DIR.
std::vector<std::string> checkCatalogs(const std::string& dir);

// Turns an English text into the pseudo-language.
std::string pseudo(std::string_view english);

}  // namespace engine::i18n
