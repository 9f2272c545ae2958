#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientFixture.h"

inline const std::string PromptWindow = "^Kolvex Velucor Mini Client$";
// Where a person points at the prompt's controls, from its top left corner.
inline const std::string TagDataX = "200", TagDataY = "163";
inline const std::string OkX = "275", OkY = "265";

// The real client's prompt on a desktop of its own, beside other programs.
class PromptOnADesktop : public ClientFixture {
protected:
  // The client linked to the test Tessaron, its start-up window gone; null on a failure.
  std::unique_ptr<TChildProcess> StartLinkedClient(const TDesktop& desktop);

  // Asks for the user details of a print job and waits until the prompt shows.
  bool Ask(const TDesktop& desktop, std::int32_t printJobID);

  // Moves the pointer onto the prompt, to the given place, and clicks there if asked to.
  static bool PointAtPrompt(const TDesktop& desktop, const std::string& x, const std::string& y, bool click);

  // Clicks the tag-data edit, which gives the prompt the keyboard, waits until the window manager
  // has handed it over, and types the text and Return; whether all of that went through.
  static bool ClickTheTagDataAndType(const TDesktop& desktop, const std::string& text);

  // Types the tag data, Tab, the tag password and Return where the keyboard is; whether xdotool
  // could.
  static bool TypeDetails(const TDesktop& desktop, const std::string& tagData, const std::string& tagPassword);

  std::optional<TUserDetailsAnswer> Answer(std::chrono::milliseconds deadline = std::chrono::seconds(10));

  // Another program's window, named "terminal", that writes each line typed into it to the file
  // TypedIntoTheTerminal names.
  std::unique_ptr<TChildProcess> StartTerminal(const TDesktop& desktop) const;
  // Gives the terminal the keyboard as the user would, and waits until the window manager has;
  // whether it did.
  static bool TerminalHasTheKeyboard(const TDesktop& desktop);
  std::string TypedIntoTheTerminal() const { return Home.Path() + "/typed.txt"; }
};
