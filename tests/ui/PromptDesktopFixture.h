#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientFixture.h"

inline const std::string PromptWindow = "Kolvex Velucor Mini Client";
// The property of the window that the client appends to as each prompt opens.
inline const std::string PromptOpeningMark = "_KOLVEX_PROMPT_OPENED";
// Where a person points at the prompt's controls, from its top left corner.
inline const QPoint TagDataPlace(200, 163);
inline const QPoint OkPlace(275, 265);

// The real client's prompt on a desktop of its own, beside other programs.
class PromptOnADesktop : public ClientFixture {
protected:
  // The client, with the given variables besides, linked to the test Tessaron, its start-up
  // window shown and gone, and its window followed; null on a failure.
  std::unique_ptr<TChildProcess> StartLinkedClient(const TDesktop& desktop,
                                                   const std::vector<std::string>& variables = {});

  // Asks for the user details of a print job and waits until its prompt shows.
  ::testing::AssertionResult Ask(const TDesktop& desktop, std::int32_t printJobID);

  // Clicks the tag-data edit, which gives the prompt the keyboard, waits until it has it, and
  // types the text and Return; whether all of that went through.
  static ::testing::AssertionResult ClickTheTagDataAndType(const TDesktop& desktop, const std::string& text);

  // Types the tag data, Tab, the tag password and Return where the keyboard is; whether xdotool
  // could.
  static ::testing::AssertionResult TypeDetails(const TDesktop& desktop, const std::string& tagData,
                                                const std::string& tagPassword);

  std::optional<TUserDetailsAnswer> Answer(std::chrono::milliseconds deadline = std::chrono::seconds(10));

  // Another program's window, named "terminal", that writes each line typed into it to the file
  // TypedIntoTheTerminal names.
  std::unique_ptr<TChildProcess> StartTerminal(const TDesktop& desktop) const;
  // Gives the terminal the keyboard as the user would, and waits until the window manager has;
  // whether it did.
  static ::testing::AssertionResult TerminalHasTheKeyboard(const TDesktop& desktop);
  std::string TypedIntoTheTerminal() const { return Home.Path() + "/typed.txt"; }
};
