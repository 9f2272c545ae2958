#include "ui/PromptLabelText.h"

#include <algorithm>
#include <cstddef>

#include "ui/MainFormTexts.h"
#include "ui/QtText.h"

namespace {

// Whether the label shows the text whole: laid out as the label lays out plain text, it is
// neither taller nor wider than the label (a word too long for a line is not broken, it runs
// past the label's edge).
bool ShowsWhole(const QLabel& label, const QString& text) {
  const QRect room = label.contentsRect();
  const QRect needed = label.fontMetrics().boundingRect(room, static_cast<int>(label.alignment()) | Qt::TextWordWrap, text);
  return needed.width() <= room.width() && needed.height() <= room.height();
}

}  // namespace

QString UserDetailsPromptForLabel(const QLabel& label, std::u16string_view language, std::u16string_view documentName) {
  const auto prompt = [&](std::size_t nameUnits) { return ToQString(UserDetailsPrompt(language, documentName, nameUnits)); };
  const std::size_t whole = std::min(documentName.size(), MaxShownDocumentNameUnits);
  if (QString text = prompt(whole); ShowsWhole(label, text)) {
    return text;
  }
  // The longest head of the name that still fits, in about ten layouts of the bounded name:
  // `fitting` fits (or is 0, the shortest head there is), `tooLong` does not.
  std::size_t fitting = 0;
  std::size_t tooLong = whole;
  while (tooLong - fitting > 1) {
    const std::size_t middle = fitting + (tooLong - fitting) / 2;
    if (ShowsWhole(label, prompt(middle))) {
      fitting = middle;
    } else {
      tooLong = middle;
    }
  }
  return prompt(fitting);
}
