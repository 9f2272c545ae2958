// The program: brings up Qt with the main window, runs it until the application quits, then
// shuts the client's units down in the reverse order of their start.
#include <QApplication>
#include <QMetaObject>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "logging/KolvexLog.h"
#include "platform/CommandLine.h"
#include "settings/KolvexClientSettings.h"
#include "ui/MainForm.h"
#include "ui/QuitSignals.h"
#include "workflow/PrintJobActionManager.h"

namespace {

// The window first (gone when RunMainForm returns), then the action manager with the link,
// then the log with its stop line, then the settings, freed without saving.
void ShutDownUnits() {
  FreePrintJobActionManager();
  FreeLogManager();
  FreeKolvexClientSettings();
}

// Creates the window, runs its start-up and then the event loop; returns the exit status.
int RunMainForm(QApplication& application, const std::function<void()>& requestQuit, const bool& quitRequested) {
  TMainFormEnvironment environment = DefaultMainFormEnvironment();
  environment.RequestQuit = requestQuit;
  TfrmMain frmMain(std::move(environment));
  if (const std::optional<THandlerFailure> failure = frmMain.RunHandler([&frmMain] { frmMain.FormCreate(); })) {
    // The failure box has been closed. A start-up cut short leaves a window without link and
    // without polling, which nobody could close: the client ends instead.
    LogError(failure->HelpContext, LogText(u"TfrmMain.FormCreate --> Exception: {}", failure->Message));
    return EXIT_FAILURE;
  }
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
  // A write beyond the user's file-size limit fails like one on a full disk, which the settings
  // and the log handle, instead of ending the client with the answers it still has to send.
  std::signal(SIGXFSZ, SIG_IGN);
  // Every parameter is the client's to read; Qt is handed the program name only, so that its own
  // options (-platform, -stylesheet, -reverse, ...) change nothing.
  SetApplicationArguments(argc, argv);
  char fallbackName[] = "KolvexMiniClient";
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
  int qtArgc = 1;

  int exitCode = 0;
  {
    QApplication application(qtArgc, qtArgv);
    // The window has no close control and is hidden while idle, so closing a message box must
    // not end the client: it ends through a quit request or a signal only.
    application.setQuitOnLastWindowClosed(false);

    bool quitRequested = false;
    const auto requestQuit = [&quitRequested] {
      quitRequested = true;
      QCoreApplication::exit(0);
    };
    // Kept until the units are shut down: a signal that comes while the link stops only asks
    // again to quit, instead of ending the process before the log's stop line.
    const TQuitSignals quitSignals(requestQuit);
    exitCode = RunMainForm(application, requestQuit, quitRequested);
    ShutDownUnits();
  }
  return exitCode;
}
