/*
 * Reads .po catalogs and turns English texts into what is drawn in the current language. The
 * parser builds a catalog of entries with an index by msgid; setLanguage() loads one and installs
 * it in a single process-wide state. From then on shown() answers from a cache, then the exact
 * text, then the text with its numbers replaced by placeholders, and at last the English itself.
 * The state has no lock, so calls must not overlap between threads. checkCatalogs() runs the same
 * loader over a content directory just to report problems, without touching that state.
 */
#include "platform/engine/i18n.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/log.h"
#include "platform/engine/assets.h"

namespace engine::i18n {

std::string CatalogError::text() const {
  return file + ":" + std::to_string(line) + ": " + what;
}

namespace {

// A C-style quoted string as .po files write them: "..." with \n \t \" \\ escapes.
bool unquote(std::string_view s, std::string* out, std::string* why) {
  // The outermost quotes bound the string; a bare quote between them is caught in the loop below.
  // Text is appended to *out, not assigned, which is what lets continuation lines extend a field.
  // On failure, what was decoded so far stays there.
  std::size_t a = s.find('"');
  std::size_t b = s.rfind('"');
  if (a == std::string_view::npos || b == a) {
    *why = "a quoted string was expected";
    return false;
  }
  for (std::size_t i = b + 1; i < s.size(); ++i)
    if (!std::isspace(static_cast<unsigned char>(s[i]))) {
      *why = "text after the closing quote";
      return false;
    }
  for (std::size_t i = a + 1; i < b; ++i) {
    char c = s[i];
    if (c == '"') {
      *why = "an unescaped quote inside the string";
      return false;
    }
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    // Steps onto the escaped character, so the quote in \" is never seen as a bare one. Reaching b
    // means the backslash stood right before the closing quote.
    if (++i >= b) {
      *why = "a backslash at the end of the string";
      return false;
    }
    switch (s[i]) {
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case '"': out->push_back('"'); break;
      case '\\': out->push_back('\\'); break;
      default:
        *why = std::string("an unknown escape \\") + s[i];
        return false;
    }
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// substr() cuts at the end of s, so a text shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// Works line by line, filling one entry at a time. Errors are collected rather than ending the
// parse, so one run reports them together, but a single error is enough to refuse the whole
// catalog.
std::optional<Catalog> Catalog::parse(std::string_view text, const std::string& file,
                                      std::vector<CatalogError>* errors) {
  Catalog cat;
  std::vector<CatalogError> errs;
  CatalogEntry cur;
  bool fuzzyNext = false;
  bool haveId = false, haveStr = false;
  std::string* target = nullptr;  // what a continuation line appends to
  std::string plural;             // msgid_plural: kept only to check its placeholders
  // Closes the entry being filled and resets for the next. Without a msgid it does nothing, so
  // repeated blank lines are harmless and a msgctxt read just before its msgid is kept.
  auto finish = [&](int line) {
    if (!haveId) return;
    if (!haveStr) {
      errs.push_back({file, line, "msgid \"" + cur.id + "\" has no msgstr"});
    } else if (!cur.id.empty()) {
      if (!cur.str.empty() && !samePlaceholders(cur.id, cur.str))
        errs.push_back({file, cur.line,
                        "the translation of \"" + cur.id + "\" has other placeholders than it"});
      // Context and msgid are joined by the byte 4, as gettext does: context "menu" with "Play"
      // gives "menu\x04Play". A lookup by the plain msgid therefore reaches only entries without a
      // context.
      std::string key = cur.context.empty() ? cur.id : cur.context + '\x04' + cur.id;
      if (cat.index_.count(key))
        errs.push_back({file, cur.line, "msgid \"" + cur.id + "\" is there twice"});
      else
        cat.index_.emplace(std::move(key), cat.entries_.size());
      // The index took entries_.size() as this entry's position, so the push has to come after it.
      cat.entries_.push_back(cur);
    } else {
      // The header: "Language: hi\n..."
      std::istringstream h(cur.str);
      // The \n escapes are already decoded, so each header field is a line of its own. The header
      // goes into neither entries_ nor index_.
      for (std::string l; std::getline(h, l);) {
        if (startsWith(l, "Language:")) cat.language_ = std::string(trim(l.substr(9)));
        if (startsWith(l, "Content-Type:") && l.find("charset=UTF-8") == std::string::npos)
          errs.push_back({file, cur.line, "the catalog must be UTF-8 (Content-Type charset)"});
      }
    }
    cur = CatalogEntry{};
    haveId = haveStr = false;
    target = nullptr;
    plural.clear();
  };
  int lineNo = 0;
  std::size_t at = 0;
  // The bound is inclusive and the last line sets at to size + 1. For "a\n" this yields "a" and
  // then an empty line, which closes the last entry.
  while (at <= text.size()) {
    std::size_t nl = text.find('\n', at);
    std::string_view raw = text.substr(at, nl == std::string_view::npos ? text.size() - at : nl - at);
    at = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    std::string_view l = trim(raw);
    std::string why;
    if (l.empty()) {
      finish(lineNo);
      continue;
    }
    if (l[0] == '#') {
      // The flag stands above its msgid, so it is held until that line takes it over. Other
      // comments are skipped, and with them obsolete entries, which start with #~.
      if (startsWith(l, "#,") && l.find("fuzzy") != std::string_view::npos) fuzzyNext = true;
      continue;
    }
    auto begin = [&](std::string* field, std::string_view rest) {
      if (!unquote(rest, field, &why)) errs.push_back({file, lineNo, why});
      // Set even when the string was bad, so that its continuation lines do not each raise a
      // further error.
      target = field;
    };
    if (startsWith(l, "msgctxt ")) {
      // A context opens a new entry, so the previous one must be closed before cur.context is
      // written.
      finish(lineNo);
      begin(&cur.context, l.substr(8));
    } else if (startsWith(l, "msgid_plural ")) {
      begin(&plural, l.substr(13));
    } else if (startsWith(l, "msgid ")) {
      // Entries need no blank line between them: a second msgid closes the first.
      if (haveId) finish(lineNo);
      haveId = true;
      cur.line = lineNo;
      cur.fuzzy = fuzzyNext;
      fuzzyNext = false;
      begin(&cur.id, l.substr(6));
    } else if (startsWith(l, "msgstr[")) {
      // Plural forms: the first form stands for the message (the game's texts have none).
      std::size_t close = l.find(']');
      haveStr = true;
      if (close == std::string_view::npos) {
        errs.push_back({file, lineNo, "msgstr[ without its ]"});
      } else if (l.substr(7, close - 7) == "0") {
        // Form 0 goes to the same field as a plain msgstr, and continuation lines extend it.
        begin(&cur.str, l.substr(close + 1));
      } else {
        std::string other;
        begin(&other, l.substr(close + 1));
        // The string is local to this block, so target must not keep pointing at it. The form is
        // decoded just to check its syntax.
        target = nullptr;
      }
    } else if (startsWith(l, "msgstr ")) {
      if (!haveId) errs.push_back({file, lineNo, "msgstr without a msgid before it"});
      haveStr = true;
      begin(&cur.str, l.substr(7));
    } else if (l[0] == '"') {
      if (!target) {
        errs.push_back({file, lineNo, "a continued string with nothing to continue"});
      } else if (!unquote(l, target, &why)) {
        errs.push_back({file, lineNo, why});
      }
    } else {
      errs.push_back({file, lineNo, "not a line of a .po file: " + std::string(l.substr(0, 40))});
    }
  }
  // Closes an entry that is still open when the text ends; otherwise it does nothing.
  finish(lineNo);
  // Appends, so a caller can gather the errors of several catalogs in one list.
  if (errors) errors->insert(errors->end(), errs.begin(), errs.end());
  if (!errs.empty()) return std::nullopt;
  return cat;
}

std::optional<Catalog> Catalog::load(const std::string& path, std::vector<CatalogError>* errors) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto fail = [&](const std::string& why) -> std::optional<Catalog> {
    if (errors) errors->push_back({path, 0, why});
    return std::nullopt;
  };
  if (!fs::is_regular_file(path, ec)) return fail("not a readable file");
  auto size = fs::file_size(path, ec);
  // The limit is 4,194,304 bytes and is tested before the buffer of that size is allocated.
  if (ec || size > (4u << 20)) return fail("larger than 4 MiB, or its size cannot be read");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be opened");
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the buffer to what was read, in case the file became shorter after its size was taken.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return parse(text, path, errors);
}

const std::string* Catalog::find(std::string_view id) const {
  auto it = index_.find(id);
  if (it == index_.end()) return nullptr;
  const CatalogEntry& e = entries_[it->second];
  // An untranslated or fuzzy entry counts as missing, so the caller falls back on English. The
  // pointer returned on success points into this catalog and lives no longer than it.
  if (e.str.empty() || e.fuzzy) return nullptr;
  return &e.str;
}

// Lists placeholders in order of appearance, repeats included: "{0} of {1}: %d%%" gives {0}, {1}
// and %d.
std::vector<std::string> placeholders(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '{') {
      std::size_t j = i + 1;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      // At least one digit and nothing else may stand between the braces; "{}" and "{name}" are
      // plain text.
      if (j > i + 1 && j < s.size() && s[j] == '}') {
        out.emplace_back(s.substr(i, j - i + 1));
        i = j;
      }
    } else if (s[i] == '%' && i + 1 < s.size()) {
      if (s[i + 1] == '%') {
        // Skips the second sign too, or "%%d" would be read as a %d.
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.' ||
                              s[j] == '-' || s[j] == '+'))
        ++j;
      // "%1.2f" is taken whole, while "50% off" gives nothing, since a space is not among the
      // accepted letters.
      if (j < s.size() && std::string_view("sdifuxXgeEcp").find(s[j]) != std::string_view::npos) {
        out.emplace_back(s.substr(i, j - i + 1));
        i = j;
      }
    }
  }
  return out;
}

bool samePlaceholders(std::string_view english, std::string_view translation) {
  auto a = placeholders(english), b = placeholders(translation);
  // Sorted because a translation may reorder placeholders but not drop or repeat them: "{1} / {0}"
  // matches "{0} of {1}", while "{0} {0}" does not match "{0}".
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// Turns "Level 12 of 30" into "Level {0} of {1}" with the numbers "12" and "30". Each run of
// digits counts on its own, so "1,500" becomes "{0},{1}". The numbers stay strings, which keeps
// leading zeros as in "05".
std::string numberPattern(std::string_view text, std::vector<std::string>* numbers) {
  std::string out;
  out.reserve(text.size());
  int n = 0;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '<') {
      // Markup is kept as it is, digits and all.
      std::size_t close = text.find('>', i);
      // A '<' that is never closed is copied like other text, and digits after it are still
      // replaced.
      if (close != std::string_view::npos) {
        out.append(text.substr(i, close - i + 1));
        i = close + 1;
        continue;
      }
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      if (numbers) numbers->emplace_back(text.substr(i, j - i));
      out += '{';
      out += std::to_string(n++);
      out += '}';
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

bool isLanguage(std::string_view code) {
  if (code == kPseudo) return true;
  for (const char* l : kLanguages)
    if (code == l) return true;
  return false;
}

namespace {

// "hi_IN.UTF-8@x" -> "hi"; "C" and "POSIX" -> "en".
std::string baseCode(std::string_view v) {
  std::size_t end = v.find_first_of("_.@");
  std::string c(v.substr(0, end));
  for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (c == "c" || c == "posix") return "en";
  return c;
}

}  // namespace

std::string chooseLanguage(const std::string& flag, const std::string& saved,
                           const char* (*env)(const char*)) {
  // The flag wins over the saved choice, and that over the environment. An unknown code is passed
  // over silently, and English is the last resort.
  if (isLanguage(flag)) return flag;
  if (isLanguage(saved)) return saved;
  if (env) {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = env(var);
      if (!v || !*v) continue;
      std::string_view list(v);
      // LANGUAGE is a list ("th:en"); the others hold one locale.
      while (!list.empty()) {
        std::size_t colon = list.find(':');
        // With "de:th", a code not in kLanguages is skipped and the next one tried, so th is
        // chosen if de is not offered. The pseudo language is refused here; it can come only from
        // the flag or the saved choice.
        std::string code = baseCode(list.substr(0, colon));
        if (code != kPseudo && isLanguage(code)) return code;
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
      }
    }
  }
  return "en";
}

namespace {

// shown maps an English text to its result in the current language; warned holds the patterns
// already reported. Both belong to the current catalog and are emptied with it.
struct State {
  std::string code = "en";
  std::shared_ptr<const Catalog> catalog;
  std::unordered_map<std::string, std::string> shown;
  std::unordered_set<std::string> warned;
};

State& state() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static State s;
  return s;
}

// Only texts with English words in them are looked up: a number, a symbol or a name already
// in its own script ("हिन्दी" on the language button) is shown as it is.
bool hasLetters(const std::string& s) {
  for (unsigned char c : s)
    if (std::isalpha(c)) return true;
  return false;
}

}  // namespace

void useCatalog(std::shared_ptr<const Catalog> catalog, const std::string& code) {
  State& s = state();
  s.catalog = std::move(catalog);
  // Without a catalog only the pseudo language keeps its code; "hi" with a null catalog becomes
  // "en".
  s.code = s.catalog || code == kPseudo ? code : "en";
  // The cached results are in the previous language. Clearing them also ends the life of
  // references that shown() returned from the cache.
  s.shown.clear();
  s.warned.clear();
}

bool setLanguage(const std::string& code, std::string* error) {
  if (code == "en" || code == kPseudo) {
    useCatalog(nullptr, code);
    return true;
  }
  // An unknown code leaves the current language as it was, whereas a catalog that fails to load
  // below switches to English.
  if (!isLanguage(code)) {
    if (error) *error = "no language \"" + code + "\" (en, es, hi, th)";
    return false;
  }
  std::vector<CatalogError> errors;
  const std::string file = contentRoot() + "/locale/" + code + ".po";
  auto cat = Catalog::load(file, &errors);
  if (!cat) {
    // Only the first error is passed on; checkCatalogs() lists them all.
    std::string why = errors.empty() ? file + ": cannot be read" : errors.front().text();
    log::warning("language " + code + ": " + why + "; the game stays in English");
    if (error) *error = why;
    useCatalog(nullptr, "en");
    return false;
  }
  useCatalog(std::make_shared<const Catalog>(std::move(*cat)), code);
  return true;
}

const std::string& language() { return state().code; }

std::vector<std::string> checkCatalogs(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path locale = fs::path(dir) / "locale";
  // A directory without catalogs is no error and gives an empty list.
  if (!fs::is_directory(locale, ec)) return out;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(locale, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".po") files.push_back(it->path());
  // Directory order is unspecified; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::vector<CatalogError> errors;
    const std::string rel = (fs::path("locale") / f.filename()).string();
    auto cat = Catalog::load(f.string(), &errors);
    for (CatalogError& e : errors) {
      // Replaces the full path by the one under the content directory, so messages do not depend
      // on where it lies.
      e.file = rel;
      out.push_back(e.text());
    }
    // The name must match the header: hi.po has to say "Language: hi".
    if (cat && cat->language() != f.stem().string())
      out.push_back(rel + ":0: its header says Language: " + cat->language() + ", not " +
                    f.stem().string());
  }
  return out;
}

std::string pseudo(std::string_view english) {
  // Each plain letter becomes an accented one of the same case; markup, placeholders and
  // digits stay. Each word then grows by tildes to about 140 % of its length, so a line can
  // still break between words as a real translation's would.
  static const char* lower[26] = {"á", "ƀ", "ç", "ð", "é", "ƒ", "ĝ", "ĥ", "î", "ĵ", "ķ", "ĺ", "ɱ",
                                  "ñ", "ö", "þ", "ǫ", "ŕ", "š", "ţ", "û", "ṽ", "ŵ", "ẋ", "ý", "ž"};
  static const char* upper[26] = {"Á", "Ɓ", "Ç", "Ð", "É", "Ƒ", "Ĝ", "Ĥ", "Î", "Ĵ", "Ķ", "Ĺ", "Ṁ",
                                  "Ñ", "Ö", "Þ", "Ǫ", "Ŕ", "Š", "Ţ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
  std::string out;
  int letters = 0, word = 0;
  auto endWord = [&] {
    // Two fifths of the word, rounded up: 5 characters give (10 + 4) / 5 = 2 tildes and 1 gives 1.
    if (word > 0) out.append(static_cast<std::size_t>((word * 2 + 4) / 5), '~');
    word = 0;
  };
  for (std::size_t i = 0; i < english.size(); ++i) {
    char c = english[i];
    if (c == '<' || c == '{') {
      std::size_t close = english.find(c == '<' ? '>' : '}', i);
      if (close != std::string_view::npos) {
        // Copied whole and not counted in the word's length, as tags and placeholders must stay
        // readable to the code that uses them.
        out.append(english.substr(i, close - i + 1));
        i = close;
        continue;
      }
    }
    if (c >= 'a' && c <= 'z') {
      out += lower[c - 'a'];
      ++letters;
      ++word;
    } else if (c >= 'A' && c <= 'Z') {
      out += upper[c - 'A'];
      ++letters;
      ++word;
    } else {
      // The tildes go in before the space. Punctuation counts once a word has begun, so "Play!"
      // has length 5 and its tildes follow the exclamation mark.
      if (c == ' ' || c == '\n') endWord();
      else if (word > 0) ++word;
      out += c;
    }
  }
  endWord();
  // Without a plain letter the text comes back untouched.
  if (letters == 0) return std::string(english);
  return out;
}

// Returns either the argument itself or a cache entry, so the result must not outlive the argument
// nor be kept across later calls. Rehashing does not move the entries, but clearing the cache
// destroys them.
const std::string& shown(const std::string& english) {
  State& s = state();
  if (s.code == "en" || english.empty() || !hasLetters(english)) return english;
  auto it = s.shown.find(english);
  if (it != s.shown.end()) return it->second;
  std::string result;
  if (s.code == kPseudo) {
    result = pseudo(english);
  } else if (const std::string* exact = s.catalog ? s.catalog->find(english) : nullptr) {
    result = *exact;
  } else {
    std::vector<std::string> numbers;
    std::string pattern = numberPattern(english, &numbers);
    // Tried only after the exact text, so a catalog can give "Level 1" wording of its own beside
    // "Level {0}".
    const std::string* t = numbers.empty() || !s.catalog ? nullptr : s.catalog->find(pattern);
    if (t != nullptr) {
      // Put the numbers back where the translation has their placeholders.
      for (std::size_t i = 0; i < t->size(); ++i) {
        // The index picks the number, so a translation may reorder: "{1} / {0}" with "12" and "30"
        // gives "30 / 12".
        std::size_t close = (*t)[i] == '{' ? t->find('}', i) : std::string::npos;
        if (close != std::string::npos) {
          std::string idx = t->substr(i + 1, close - i - 1);
          if (!idx.empty() && idx.size() <= 3 &&
              std::all_of(idx.begin(), idx.end(),
                          [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
            // At most three digits reach this point, so stoul() cannot overflow. An index beyond
            // the numbers found is left in the text as it stands.
            std::size_t k = std::stoul(idx);
            if (k < numbers.size()) {
              result += numbers[k];
              i = close;
              continue;
            }
          }
        }
        result += (*t)[i];
      }
    } else {
      result = english;
      // Keyed by the pattern, so "Coins 1" and "Coins 2" cause one warning between them.
      if (hasLetters(english) && s.warned.insert(pattern).second)
        log::warning("language " + s.code + ": no translation of \"" + english +
                     "\"; it is shown in English");
    }
  }
  // Texts with changing numbers (a countdown, coins counting up) would grow this for ever:
  // start it afresh now and then (a text's reference is only used while it is drawn).
  if (s.shown.size() >= 4096) s.shown.clear();
  // Comes after the clearing above, so the returned reference is to an entry that is still there.
  // The English fallback is cached as well.
  return s.shown.emplace(english, std::move(result)).first->second;
}

}  // namespace engine::i18n
