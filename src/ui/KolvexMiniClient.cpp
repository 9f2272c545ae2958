// The program: brings up Qt with the main window, runs it until the application quits, then
// shuts the client's units down in the reverse order of their start.
#include <QApplication>
#include <QMetaObject>

#include "logging/KolvexLog.h"
#include "platform/CommandLine.h"
#include "settings/KolvexClientSettings.h"
#include "ui/MainForm.h"
#include "ui/QuitSignals.h"
#include "workflow/PrintJobActionManager.h"

namespace {

// The window first (gone when RunApplication returns), then the action manager with the link,
// then the log with its stop line, then the settings, freed without saving.
void ShutDownUnits() {
  FreePrintJobActionManager();
  FreeLogManager();
  FreeKolvexClientSettings();
}

int RunApplication(QApplication& application) {
  // The window has no close control and is hidden while idle, so closing a message box must not
  // end the client: it ends through a quit request or a signal only.
  application.setQuitOnLastWindowClosed(false);

  bool quitRequested = false;
  const auto requestQuit = [&quitRequested] {
    quitRequested = true;
    QCoreApplication::exit(0);
  };
  const TQuitSignals quitSignals(requestQuit);

  TMainFormEnvironment environment = DefaultMainFormEnvironment();
  environment.RequestQuit = requestQuit;
  TfrmMain frmMain(std::move(environment));
  frmMain.RunHandler([&frmMain] { frmMain.FormCreate(); });
  frmMain.show();
  // A request made before the event loop runs (the help switch makes one) takes effect once
  // it runs.
  if (quitRequested) {
    QMetaObject::invokeMethod(&application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
  return application.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // Recorded before Qt takes the arguments that it knows out of argv.
  SetApplicationArguments(argc, argv);
  int exitCode = 0;
  {
    QApplication application(argc, argv);
    exitCode = RunApplication(application);
    ShutDownUnits();
  }
  return exitCode;
}
