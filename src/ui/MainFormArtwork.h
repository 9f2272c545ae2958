#pragma once

#include <QImage>

// The window's pictures, drawn white on a transparent ground at the sizes the layout gives them.
QImage DrawWarningImage();     // 48 x 43: a warning triangle with an exclamation mark
QImage DrawUserImage();        // 24 x 24: a person
QImage DrawPasswordImage();    // 24 x 24: a key
QImage DrawOkImage();          // 50 x 50: a check mark in a square outline
QImage DrawCancelImage();      // 50 x 50: a prohibition sign in a square outline
