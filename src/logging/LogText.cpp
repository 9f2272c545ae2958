/*
 * Builds log lines by splicing values into the "{}" placeholders of a fixed text. Filled does the
 * splicing both for a real line and for the shape of a kind. Line-feed stripping runs after
 * filling, so CR LF pairs inside values are replaced too.
 */
#include "logging/LogText.h"

namespace {

constexpr std::u16string_view Placeholder = u"{}";

// The fixed text with each placeholder replaced by the next of the given texts.
template <typename TFill>
std::u16string Filled(std::u16string_view fixedText, TFill fill) {
  std::u16string result;
  std::size_t index = 0;
  std::size_t from = 0;
  for (std::size_t at = fixedText.find(Placeholder); at != std::u16string_view::npos;
       at = fixedText.find(Placeholder, from)) {
    result.append(fixedText.substr(from, at - from));
    result.append(fill(index++));
    // Searching resumes after the placeholder, so "{}{}" is filled twice. The search runs over the
    // fixed text only, so a value that itself contains "{}" is never filled again.
    from = at + Placeholder.size();
  }
  result.append(fixedText.substr(from));
  return result;
}

}  // namespace

TLogText TLogText::AlwaysWritten() const {
  TLogText text = *this;
  text.FAlwaysWritten = true;
  return text;
}

TLogText TLogText::WithLineFeedsStripped() const {
  TLogText text = *this;
  text.FLineFeedsStripped = true;
  return text;
}

std::u16string TLogText::Line() const {
  std::u16string line = Filled(FFixedText, [this](std::size_t index) -> std::u16string_view {
    // A placeholder without a matching value gets an empty text, so "a {} b" with no values gives
    // "a  b".
    return index < FValues.size() ? std::u16string_view(FValues[index]) : std::u16string_view();
  });
  return FLineFeedsStripped ? StripLineFeeds(line) : line;
}

std::u16string LogTextShape(std::u16string_view fixedText) {
  return Filled(fixedText, [](std::size_t) { return std::u16string_view(u"\u2026"); });
}

std::u16string LogValue(std::u16string_view text) { return std::u16string(text); }

std::u16string StripLineFeeds(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly followed by LF is collapsed, and the extra increment skips that LF.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      result += u", ";
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}
