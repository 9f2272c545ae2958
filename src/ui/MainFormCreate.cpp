// Start-up of the client: the window's creation handler applies the command-line switches,
// places the window, starts the link and the action timer, in this order.
#include "platform/CmdLineSwitch.h"
#include "platform/CommandLine.h"
#include "settings/KolvexClientSettings.h"
#include "ui/MainForm.h"
#include "ui/MainFormTexts.h"
#include "ui/QtText.h"
#include "ui/WindowPlacement.h"

namespace {

TCmdLineParams CommandLineParams() {
  TCmdLineParams params;
  for (int index = 1; index <= ParamCount(); ++index) {
    params.push_back(ParamStr(index));
  }
  return params;
}

}  // namespace

void TfrmMain::FormCreate() {
  const TCmdLineParams params = CommandLineParams();
  std::u16string value;

  // Each step runs whether or not the earlier ones found their switch; a help request quits
  // only after the others have been applied.
  if (FindCmdLineSwitch(params, u"?", value) || FindCmdLineSwitch(params, u"help", value)) {
    FEnvironment.ShowMessage(std::u16string(AvailableSwitchesText));
    FEnvironment.RequestQuit();
  }

  if (FindCmdLineSwitch(params, u"language", value)) {
    GKolvexClientSettings().SetLanguage(value);
    GKolvexClientSettings().SaveSettings();
  }

  if (FindCmdLineSwitch(params, u"allowdetailsstorage", value)) {
    GKolvexClientSettings().SetAllowDetailsStorage(true);
    GKolvexClientSettings().SaveSettings();
  }

  // Without a screen the window stays where it is, rather than being placed off every screen.
  if (const std::optional<QRect> screen = FEnvironment.ScreenGeometry()) {
    const TWindowPlacement placement =
        ComputeWindowPlacement({screen->x(), screen->y(), screen->width(), screen->height()}, width(), height());
    move(placement.Left, placement.Top);
  }

  if (FindCmdLineSwitch(params, u"server", value)) {
    FEnvironment.SetServerAddress(value);
  }

  if (UsesSpanishTexts(GKolvexClientSettings().Language())) {
    cbKeepUserDetails.setText(ToQString(rsKeepUserDetailsES));
  }

  FEnvironment.StartLink();
  tmrActions.start();
}
