#include "ui/MainForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"
#include "ui/MainFormArtwork.h"
#include "ui/MainFormTexts.h"
#include "ui/QtText.h"

namespace {

// Tahoma where it is installed, else the closest sans-serif at hand. Sizes are logical pixels.
QFont WindowFont(int pixelSize, bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

constexpr int ControlFontSize = 12;
// The size that controls without a size of their own take.
constexpr int DefaultFontSize = 13;

void MakeWhiteLabel(QLabel& label, const QFont& font) {
  label.setFont(font);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label.setPalette(palette);
  // Presses on a label count as presses on the window.
  label.setAttribute(Qt::WA_TransparentForMouseEvents);
  // The prompt names a document whose title any printing program chooses: markup in it is shown
  // as typed, never interpreted, so it can neither change the prompt's look nor load a file.
  label.setTextFormat(Qt::PlainText);
}

// The tag-data edit's own look: a white field with a thin grey border, blue while it has the
// focus, and a half-transparent blue selection.
const char* const TagDataEditStyle =
    "QLineEdit { background: white; color: black; border: 1px solid #a6a6a6; border-radius: 3px;"
    " padding: 0px 2px; selection-background-color: rgba(42, 150, 255, 127); selection-color: black; }"
    "QLineEdit:focus { border: 1px solid #2a96ff; }";

// The key code that the key-up handlers see: Return for both Return keys, 0 for the others,
// which only stop the countdown.
std::uint16_t KeyCodeOf(const QKeyEvent& event) {
  return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) ? TfrmMain::vkReturn : 0;
}

// The key as its press and its release both name it: the physical key where the platform tells
// it (Shift+Tab goes down as a back-tab, and may come up as a Tab), else Qt's key.
int KeyIdentity(const QKeyEvent& event) {
  return event.nativeScanCode() != 0 ? -static_cast<int>(event.nativeScanCode()) : event.key();
}

// The key code that the key-up handlers see for a key released in a control, by where its press
// went; nothing when it went elsewhere: no key the user gave this window. One that came over from
// another control (a Tab moves the keyboard before its release) is still the user's key in the
// prompt, but it only acts as any key does.
std::optional<std::uint16_t> KeyUpCode(TKeyPressOrigins::TOrigin origin, const QKeyEvent& release) {
  switch (origin) {
    case TKeyPressOrigins::TOrigin::SameControl:
      return KeyCodeOf(release);
    case TKeyPressOrigins::TOrigin::OtherControl:
      return 0;
    case TKeyPressOrigins::TOrigin::Elsewhere:
      break;
  }
  return std::nullopt;
}

}  // namespace

TfrmMain::TfrmMain(TMainFormEnvironment environment)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      imgWarning(this),
      lblInfo(this),
      Label1(this),
      Label2(this),
      ebTagData(this),
      imgUser(this),
      imgOk(this),
      imgCancel(this),
      imgPassword(this),
      ebTagPassword(this),
      cbKeepUserDetails(this),
      tmrActions(this),
      tmrTimeout(this),
      FEnvironment(std::move(environment)),
      FFocusModel(*this) {
  CreateComponents();
  BindEvents();
}

TfrmMain::~TfrmMain() {
  // The components are members; stop Qt from delivering their events while they go.
  tmrActions.stop();
  tmrTimeout.stop();
  for (QObject* component : {static_cast<QObject*>(&ebTagData), static_cast<QObject*>(&ebTagPassword),
                             static_cast<QObject*>(&cbKeepUserDetails)}) {
    component->removeEventFilter(this);
  }
}

void TfrmMain::CreateComponents() {
  setWindowTitle(ToQString(MainFormCaption));
  setFixedSize(FormWidth, FormHeight);
  move(0, 0);

  imgWarning.setGeometry(10, 10, 50, 50);
  imgWarning.SetImage(DrawWarningImage());

  lblInfo.setGeometry(75, 10, 225, 120);
  MakeWhiteLabel(lblInfo, WindowFont(DefaultFontSize));
  lblInfo.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblInfo.setWordWrap(true);

  Label1.setGeometry(0, 300, 71, 17);
  MakeWhiteLabel(Label1, WindowFont(ControlFontSize, true));
  Label1.setText(QStringLiteral("kolvex"));

  Label2.setGeometry(45, 300, 120, 17);
  MakeWhiteLabel(Label2, WindowFont(ControlFontSize));
  Label2.setText(QStringLiteral("powered"));

  ebTagData.setGeometry(100, 152, 200, 22);
  ebTagData.setFont(WindowFont(ControlFontSize));
  ebTagData.setStyleSheet(QString::fromLatin1(TagDataEditStyle));

  imgUser.setGeometry(75, 150, 24, 24);
  imgUser.SetImage(DrawUserImage());
  imgOk.setGeometry(250, 240, 50, 50);
  imgOk.SetImage(DrawOkImage());
  imgCancel.setGeometry(172, 240, 50, 50);
  imgCancel.SetImage(DrawCancelImage());
  imgPassword.setGeometry(75, 181, 24, 24);
  imgPassword.SetImage(DrawPasswordImage());

  ebTagPassword.setGeometry(100, 181, 200, 22);
  ebTagPassword.setFont(WindowFont(ControlFontSize));
  ebTagPassword.setEchoMode(QLineEdit::Password);

  cbKeepUserDetails.setGeometry(100, 215, 201, 19);
  cbKeepUserDetails.setFont(WindowFont(ControlFontSize));
  cbKeepUserDetails.setText(ToQString(KeepUserDetailsCaption));
  cbKeepUserDetails.setChecked(false);

  setTabOrder(&ebTagData, &ebTagPassword);
  setTabOrder(&ebTagPassword, &cbKeepUserDetails);

  tmrTimeout.stop();
  tmrActions.setInterval(ActionPollInterval);
  tmrActions.stop();
}

void TfrmMain::BindEvents() {
  connect(&tmrActions, &QTimer::timeout, this, [this] { RunHandler([this] { tmrActionsTimer(); }); });
  connect(&tmrTimeout, &QTimer::timeout, this, [this] { RunHandler([this] { tmrTimeoutTimer(); }); });
  imgOk.OnClick = [this] { RunHandler([this] { imgOkClick(); }); };
  imgCancel.OnClick = [this] { RunHandler([this] { imgCancelClick(); }); };
  ebTagData.installEventFilter(this);
  ebTagPassword.installEventFilter(this);
  cbKeepUserDetails.installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  const bool mouseDown = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  if (event->type() == QEvent::KeyPress) {
    const auto& press = *static_cast<QKeyEvent*>(event);
    if (!FKeyPresses.Pressed(watched, KeyIdentity(press), press.timestamp(), press.isAutoRepeat())) {
      return true;  // a key held down elsewhere types nothing here
    }
  } else if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
    const auto& release = *static_cast<QKeyEvent*>(event);
    const TKeyPressOrigins::TOrigin origin = FKeyPresses.Released(watched, KeyIdentity(release), release.timestamp());
    if (const std::optional<std::uint16_t> keyUp = KeyUpCode(origin, release)) {
      const std::uint16_t key = *keyUp;
      if (watched == &ebTagData) {
        RunHandler([this, key] { ebTagDataKeyUp(key); });
      } else if (watched == &ebTagPassword) {
        RunHandler([this, key] { ebTagPasswordKeyUp(key); });
      } else if (watched == &cbKeepUserDetails) {
        RunHandler([this, key] { cbKeepUserDetailsKeyUp(key); });
      }
    }
  } else if (mouseDown) {
    SelectOnFirstPress(watched);
    if (watched == &ebTagData) {
      RunHandler([this] { ebTagDataMouseDown(); });
    } else if (watched == &ebTagPassword) {
      RunHandler([this] { ebTagPasswordMouseDown(); });
    } else if (watched == &cbKeepUserDetails) {
      RunHandler([this] { cbKeepUserDetailsMouseDown(); });
    }
  }
  // The components go on with their own handling of the event.
  return QWidget::eventFilter(watched, event);
}

// With a window manager the user gives the prompt the keyboard by clicking it, most naturally
// on the edit to type into; a click places the cursor and would leave the shown details to be
// added to. So the first press on an edit in a prompt selects what the prompt filled in (after
// the edit's own handling of the press), as an address bar does; a later press places the cursor,
// and text the user has typed is never selected by a press.
void TfrmMain::SelectOnFirstPress(QObject* watched) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr || FEditsPressed.contains(edit)) {
    return;
  }
  FEditsPressed.insert(edit);
  if (!edit->isModified()) {
    QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
  }
}

bool TfrmMain::focusNextPrevChild(bool next) {
  const bool moved = QWidget::focusNextPrevChild(next);
  // Typing replaces what an edit reached with Tab shows. The edit selects its text itself only
  // when it gets a focus-in event, which Qt sends only while the window is active; without a
  // window manager the keyboard follows the pointer and the window never becomes active.
  if (moved) {
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) {
      edit->selectAll();
    }
  }
  return moved;
}

void TfrmMain::mousePressEvent(QMouseEvent* event) {
  RunHandler([this] { FormMouseDown(); });
  QWidget::mousePressEvent(event);
}

void TfrmMain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::red);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Like the original borderless window, this one cannot be closed: a prompt is answered with
  // OK or Cancel, and a window closed by the window manager would leave it open and unseen.
  event->ignore();
}

std::optional<THandlerFailure> TfrmMain::RunHandler(const std::function<void()>& handler) noexcept {
  std::optional<THandlerFailure> failure;
  try {
    handler();
    return std::nullopt;
  } catch (const EKolvexException& raised) {
    failure = THandlerFailure{raised.Message(), raised.HelpContext()};
  } catch (const std::exception& raised) {
    failure = THandlerFailure{Utf8ToUtf16(raised.what())};
  } catch (...) {
    failure = THandlerFailure{u"Unknown failure"};
  }
  ShowFailure(failure->Message);
  return failure;
}

void TfrmMain::ShowFailure(const std::u16string& message) {
  // The box is modal, but timers go on firing beneath it: prompts would open unseen and answer
  // themselves when their countdown ends. Polling goes on once the box is closed.
  const bool polling = tmrActions.isActive();
  tmrActions.stop();
  tmrTimeout.stop();
  FEnvironment.ShowFailure(message);
  if (polling) {
    tmrActions.start();
  }
}
