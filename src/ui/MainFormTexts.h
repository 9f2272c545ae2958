#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/ShownDocumentName.h"

// The window's texts. %s stands for the document name.
inline constexpr std::u16string_view rsUserDetailsPrompt =
    u"No user information found for printjob \"%s\". Please enter your loginname and password.";
inline constexpr std::u16string_view rsUserDetailsPromptES =
    u"No se ha encontrado información de usuario para este trabajo de impresión \"%s\". "
    u"Por favor introduzca sus credenciales de usuario.";
inline constexpr std::u16string_view rsKeepUserDetailsES = u"Guardar datos de usuario";

inline constexpr std::u16string_view MainFormCaption = u"Kolvex Velucor Mini Client";
inline constexpr std::u16string_view KeepUserDetailsCaption = u"keep user details";
inline constexpr std::u16string_view AvailableSwitchesText =
    u"available switches: -language:<languagecode>, -allowdetailsstorage, -server:<serveraddress>";

// The Spanish texts are used for the language "es" in any letter case; every other value,
// the empty one included, gives the English texts.
bool UsesSpanishTexts(std::u16string_view language);

// The user-details prompt in the given language, naming the document as ShownDocumentName does
// with at most maxNameUnits of the name.
std::u16string UserDetailsPrompt(std::u16string_view language, std::u16string_view documentName,
                                 std::size_t maxNameUnits = MaxShownDocumentNameUnits);
