#pragma once

#include <QLabel>
#include <QString>

#include <string_view>

// The user-details prompt as the label shows it: with the document name as long as the label
// leaves room for, so that the prompt's own words, its last ones included, are always shown
// whole. The name is ellipsised to fit, measured with the label's font, size and word wrap, in
// either language. A name that fits whole is shown as UserDetailsPrompt gives it.
QString UserDetailsPromptForLabel(const QLabel& label, std::u16string_view language, std::u16string_view documentName);
