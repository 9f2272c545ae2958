#include "ui/MainFormTexts.h"

#include "platform/AsciiCase.h"

bool UsesSpanishTexts(std::u16string_view language) {
  return AsciiSameText(language, u"es");
}

std::u16string UserDetailsPrompt(std::u16string_view language, std::u16string_view documentName,
                                 std::size_t maxNameUnits) {
  std::u16string prompt(UsesSpanishTexts(language) ? rsUserDetailsPromptES : rsUserDetailsPrompt);
  // The document name goes in literally: a "%s" inside it is not a placeholder.
  prompt.replace(prompt.find(u"%s"), 2, ShownDocumentName(documentName, maxNameUnits));
  return prompt;
}
