#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The number of "{}" placeholders in a fixed log text.
consteval std::size_t LogPlaceholderCount(const char16_t* fixedText) {
  std::size_t count = 0;
  for (const char16_t* c = fixedText; *c != u'\0'; ++c) {
    if (c[0] == u'{' && c[1] == u'}') {
      ++count;
    }
  }
  return count;
}

// The fixed text of a log line with as many "{}" placeholders as the line has values. It can only
// be made from a text known when the program is built: a text assembled at run time does not
// compile, and neither does a placeholder count that does not match the values.
template <std::size_t NValues>
class TLogTemplate {
public:
  consteval TLogTemplate(const char16_t* fixedText) : FFixedText(fixedText) {
    if (LogPlaceholderCount(fixedText) != NValues) {
      throw "a log text needs one {} for each value";
    }
  }
  const char16_t* FixedText() const noexcept { return FFixedText; }

private:
  const char16_t* FFixedText;
};

// What a log line says: its fixed text, which is the line's kind for the log's flood bound, and
// the values that this line fills into the fixed text's placeholders. Whatever a value holds (a
// server address, a text the server sent, a failure's message), it never becomes part of a kind,
// so the kinds are the program's own texts and no value can merge two of them or split one.
class TLogText {
public:
  // A line without values, from a fixed text only.
  consteval TLogText(const char16_t* fixedText) : FFixedText(fixedText) {
    if (LogPlaceholderCount(fixedText) != 0) {
      throw "a log text with {} needs LogText with its values";
    }
  }

  template <typename... TValues>
  friend TLogText LogText(std::type_identity_t<TLogTemplate<sizeof...(TValues)>> fixedText, const TValues&... values);

  // For lines that each carry a fact of their own and whose number the caller bounds, so that
  // no server can repeat them without end: the log writes every one of them instead of counting
  // repeats. The caller vouches for the bound.
  TLogText AlwaysWritten() const;
  bool IsAlwaysWritten() const noexcept { return FAlwaysWritten; }

  // The same line with every CR LF pair replaced by ", ", as error lines are written.
  TLogText WithLineFeedsStripped() const;

  // The kind: the fixed text as written in the program, which lives as long as the program.
  std::u16string_view FixedText() const noexcept { return FFixedText; }
  // The line as it is written: the fixed text with the values in place of its placeholders.
  std::u16string Line() const;

private:
  TLogText(const char16_t* fixedText, std::vector<std::u16string> values)
      : FFixedText(fixedText), FValues(std::move(values)) {}

  const char16_t* FFixedText;
  std::vector<std::u16string> FValues;
  bool FAlwaysWritten = false;
  bool FLineFeedsStripped = false;
};

// A value as a log line shows it: a text as it is, a whole number in decimal.
std::u16string LogValue(std::u16string_view text);
template <std::integral TNumber>
  requires(!std::same_as<TNumber, bool> && !std::same_as<TNumber, char16_t> && !std::same_as<TNumber, char>)
std::u16string LogValue(TNumber number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

// A log line from a fixed text and the values for its placeholders, in order:
//   LogText(u"Connection to Tessaron {} is lost, trying to reconnect.", address)
template <typename... TValues>
TLogText LogText(std::type_identity_t<TLogTemplate<sizeof...(TValues)>> fixedText, const TValues&... values) {
  return TLogText(fixedText.FixedText(), {LogValue(values)...});
}

// A fixed text with "…" in place of each value: names a kind of line without any line's values.
std::u16string LogTextShape(std::u16string_view fixedText);

// The text with every CR LF pair replaced by ", "; a lone CR or LF stays.
std::u16string StripLineFeeds(const std::u16string& text);
