#include "app/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QToolTip>
#include <array>
#include <initializer_list>

#include "adapter/uart.h"
#include "app/port_meaning.h"
#include "app/received_list/received_list.h"
#include "platform/gui/assistive/announcer.h"
#include "platform/gui/dialogs.h"
#include "platform/sleep.h"

TForm1* Form1 = nullptr;
std::atomic<std::uint8_t> COMOpen{0};
std::unique_ptr<TMyThread> RecvThread;
TSerialSettings SerialSettings{};

namespace {

// Received rows added in one call of the event loop at most.
constexpr std::size_t kRowsPerCall = 64;
// How often the mapping is asked again while it is shown: a query costs a few
// system calls, the device search itself runs only after a plug or an unplug.
constexpr std::chrono::milliseconds kMappingFollow{200};

// What each combo box's items stand for, item 0 first.
constexpr std::array<std::int8_t, 9> kPorts{1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<std::int32_t, 8> kBaudRates{9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
constexpr std::array<std::uint8_t, 4> kDataBits{5, 6, 7, 8};
constexpr std::array<std::uint8_t, 3> kParities{0, 1, 2};  // none, odd, even
constexpr std::array<std::uint8_t, 3> kStopBits{0, 1, 2};  // 1, 1.5, 2

// The value of the box's selected item, or `none` when no item is selected.
template <class Value, std::size_t Count>
Value SelectedValue(const QComboBox* box, const std::array<Value, Count>& values, Value none) {
  const int index = box->currentIndex();
  return index >= 0 && static_cast<std::size_t>(index) < Count ? values[index] : none;
}

}  // namespace

TForm1::TForm1(TApplication* Owner)
    : TForm(Owner, "TFORM1", {{"TReceivedListView", [](QWidget* parent) { return new TReceivedListView(parent); }}}) {
  FindControls();
  BindEvents();
  ShowPortMapping();
  PrepareAccessibility();
  COMOpen = 0;
}

TForm1::~TForm1() { ShutDownConnection(); }

void TForm1::FindControls() {
  FindControl(Button_Exit, "Button_Exit");
  FindControl(GroupBox1, "GroupBox1");
  FindControl(Button_CloseCOM, "Button_CloseCOM");
  FindControl(Button_OpenCOM, "Button_OpenCOM");
  FindControl(Combo_COMPort, "Combo_COMPort");
  FindControl(Combo_COMData, "Combo_COMData");
  FindControl(Combo_COMParity, "Combo_COMParity");
  FindControl(Combo_COMStop, "Combo_COMStop");
  FindControl(Combo_COMBaud, "Combo_COMBaud");
  FindControl(Label1, "Label1");
  FindControl(Label2, "Label2");
  FindControl(Label15, "Label15");
  FindControl(Label16, "Label16");
  FindControl(Label17, "Label17");
  FindControl(GroupBox2, "GroupBox2");
  FindControl(Label13, "Label13");
  FindControl(Label14, "Label14");
  FindControl(Label4, "Label4");
  FindControl(Label3, "Label3");
  FindControl(Edit_MsgID, "Edit_MsgID");
  FindControl(Edit_MODE, "Edit_MODE");
  FindControl(Edit_RTR, "Edit_RTR");
  FindControl(Edit_DLC, "Edit_DLC");
  FindControl(Label12, "Label12");
  FindControl(Label11, "Label11");
  FindControl(Label10, "Label10");
  FindControl(Label9, "Label9");
  FindControl(Label8, "Label8");
  FindControl(Label7, "Label7");
  FindControl(Label6, "Label6");
  FindControl(Label5, "Label5");
  FindControl(Edit_D0, "Edit_D0");
  FindControl(Edit_D1, "Edit_D1");
  FindControl(Edit_D2, "Edit_D2");
  FindControl(Edit_D3, "Edit_D3");
  FindControl(Edit_D4, "Edit_D4");
  FindControl(Edit_D5, "Edit_D5");
  FindControl(Edit_D6, "Edit_D6");
  FindControl(Edit_D7, "Edit_D7");
  FindControl(Button_Send, "Button_Send");
  FindControl(SendEdit, "SendEdit");
  FindControl(CANCheckBox, "CANCheckBox");
  FindControl(GroupBox3, "GroupBox3");
  FindControl(ListView1, "ListView1");
  FindControl(Button_Clear, "Button_Clear");
}

void TForm1::BindEvents() {
  Bind(Button_Exit, &QPushButton::clicked, &TForm1::Button_ExitClick);
  BindComboChange(Combo_COMPort, &TForm1::Combo_COMPortChange);
  BindComboChange(Combo_COMBaud, &TForm1::Combo_COMBaudChange);
  BindComboChange(Combo_COMData, &TForm1::Combo_COMDataChange);
  BindComboChange(Combo_COMParity, &TForm1::Combo_COMParityChange);
  BindComboChange(Combo_COMStop, &TForm1::Combo_COMStopChange);
  Bind(this, &TForm::created, &TForm1::FormCreate);
  Bind(Button_OpenCOM, &QPushButton::clicked, &TForm1::Button_OpenCOMClick);
  Bind(Button_CloseCOM, &QPushButton::clicked, &TForm1::Button_CloseCOMClick);
  Bind(Button_Clear, &QPushButton::clicked, &TForm1::Button_ClearClick);
  Bind(Button_Send, &QPushButton::clicked, &TForm1::Button_SendClick);
  Bind(Edit_MODE, &QLineEdit::textChanged, &TForm1::Edit_MODEChange);
  // The identifier's limit also follows its own text, so it falls back to the
  // standard length as a longer identifier is shortened.
  Bind(Edit_MsgID, &QLineEdit::textChanged, &TForm1::Edit_MODEChange);
  Combo_COMPort->installEventFilter(this);
  portMappingFollow_.setInterval(kMappingFollow);
  QObject::connect(&portMappingFollow_, &QTimer::timeout, this, [this] { FollowPortMapping(); });
}

// The port box's tooltip and accessible description say what each COMn stands
// for at the moment they show: before the tooltip shows, and before a screen
// reader hears of the focus.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const bool asked = event->type() == QEvent::ToolTip || event->type() == QEvent::FocusIn;
  if (watched == Combo_COMPort && asked) {
    ShowPortMapping();
    portMappingFollow_.start();
  }
  return TForm::eventFilter(watched, event);
}

void TForm1::FollowPortMapping() {
  const bool tipShown = QToolTip::isVisible() && QToolTip::text() == Combo_COMPort->toolTip();
  if (!Combo_COMPort->hasFocus() && !tipShown) {
    portMappingFollow_.stop();
    return;
  }
  ShowPortMapping();
  if (tipShown && QToolTip::text() != Combo_COMPort->toolTip()) {
    QToolTip::showText(QCursor::pos(), Combo_COMPort->toolTip(), Combo_COMPort);
  }
}

void TForm1::ShowPortMapping() {
  const QString mapping = PortsMapping(PortsNow(), kThisPlatform);
  Combo_COMPort->setToolTip(mapping);
  if (Combo_COMPort->accessibleDescription() != mapping) Combo_COMPort->setAccessibleDescription(mapping);
}

// A box changes when another item is selected and when its text changes.
void TForm1::BindComboChange(QComboBox* box, void (TForm1::*handler)(QObject* Sender)) {
  Bind(box, &QComboBox::currentIndexChanged, handler);
  Bind(box, &QComboBox::editTextChanged, handler);
}

void TForm1::FormCreate(QObject* /*Sender*/) {
  Combo_COMPort->setCurrentIndex(0);
  Combo_COMBaud->setCurrentIndex(4);
  Combo_COMData->setCurrentIndex(3);
  Combo_COMParity->setCurrentIndex(0);
  Combo_COMStop->setCurrentIndex(0);
  SerialSettings.COMPort = 1;
  SerialSettings.COMBaud = 115200;
  SerialSettings.COMDataBits = 8;
  SerialSettings.COMParity = 0;
  SerialSettings.COMStopBits = 0;
}

void TForm1::Combo_COMPortChange(QObject* /*Sender*/) {
  SerialSettings.COMPort = SelectedValue(Combo_COMPort, kPorts, std::int8_t{1});
}

void TForm1::Combo_COMBaudChange(QObject* /*Sender*/) {
  SerialSettings.COMBaud = SelectedValue(Combo_COMBaud, kBaudRates, std::int32_t{921600});
}

void TForm1::Combo_COMDataChange(QObject* /*Sender*/) {
  SerialSettings.COMDataBits = SelectedValue(Combo_COMData, kDataBits, std::uint8_t{8});
}

void TForm1::Combo_COMParityChange(QObject* /*Sender*/) {
  SerialSettings.COMParity = SelectedValue(Combo_COMParity, kParities, std::uint8_t{0});
}

void TForm1::Combo_COMStopChange(QObject* /*Sender*/) {
  SerialSettings.COMStopBits = SelectedValue(Combo_COMStop, kStopBits, std::uint8_t{0});
}

void TForm1::Button_OpenCOMClick(QObject* /*Sender*/) {
  const std::uint16_t result =
      UartOpen(SerialSettings.COMPort, SerialSettings.COMBaud, SerialSettings.COMDataBits,
               SerialSettings.COMParity, SerialSettings.COMStopBits);
  if (result == 0) {
    COMOpen = 1;
    ++openings_;
    ShowConnection(true);
    RecvThread = std::make_unique<TMyThread>(COMOpen, SerialSettings.COMPort, received_, false,
                                             [this, opening = openings_] { PostDeviceGone(opening); });
    Announce(Button_OpenCOM, QString::asprintf("COM%d open", SerialSettings.COMPort));
  } else {
    COMOpen = 0;
    ShowConnection(false);
    ShowPortMapping();
    ShowMessage(QString::asprintf("Open COM Error, Error Code %lu", static_cast<unsigned long>(result)),
                OpenErrorDetails(result, SerialSettings));
  }
}

void TForm1::Button_CloseCOMClick(QObject* /*Sender*/) {
  if (COMOpen != 1) return;
  StopReceiveWorker();
  UartClose(SerialSettings.COMPort);
  ShowConnection(false);
  COMOpen = 0;
  Announce(Button_CloseCOM, QString::asprintf("COM%d closed", SerialSettings.COMPort));
}

// Posted, as the rows are: the worker never waits for the UI thread.
void TForm1::PostDeviceGone(unsigned opening) {
  QMetaObject::invokeMethod(this, [this, opening] { DeviceGone(opening); }, Qt::QueuedConnection);
}

void TForm1::DeviceGone(unsigned opening) {
  if (COMOpen != 1 || opening != openings_) return;
  const int port = SerialSettings.COMPort;
  StopReceiveWorker();
  UartClose(SerialSettings.COMPort);
  ShowConnection(false);
  COMOpen = 0;
  ShowPortMapping();
  Announce(Button_OpenCOM, QString::asprintf("COM%d closed: its adapter is gone", port));
  ShowMessage(QString::asprintf("COM%d's adapter is gone", port), DeviceGoneDetails(SerialSettings));
}

void TForm1::Button_ExitClick(QObject* /*Sender*/) {
  if (COMOpen == 1) {
    COMOpen = 0;
    StopReceiveWorker();
    Sleep(500);
    UartClose(SerialSettings.COMPort);
    Sleep(500);
  }
  Close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  ShutDownConnection();
  TForm::closeEvent(event);
}

// While the port is open the settings are locked and Send is available. A
// focus on Open COM or a setting goes to the identifier before they lock, in
// one move: left to Qt, it would step through each control as it locks, and a
// screen reader would read every one.
void TForm1::ShowConnection(bool open) {
  if (open && GroupBox1->isAncestorOf(QApplication::focusWidget())) Edit_MsgID->setFocus(Qt::TabFocusReason);
  Button_OpenCOM->setEnabled(!open);
  Button_CloseCOM->setEnabled(open);
  for (QComboBox* box : {Combo_COMPort, Combo_COMBaud, Combo_COMData, Combo_COMParity, Combo_COMStop}) {
    box->setEnabled(!open);
  }
  Button_Send->setEnabled(open);
}

// Called on the worker's thread when messages start to wait: posts one call
// that adds their rows. The worker never waits for the UI thread; the window
// outlives the worker (it joins it before the port closes and before the
// window goes away), and a call still posted dies with the window.
void TForm1::PostAddReceivedRows() {
  QMetaObject::invokeMethod(this, [this] { AddReceivedRows(); }, Qt::QueuedConnection);
}

// One row per waiting message, in the order read. When many wait (the UI
// thread fell behind), they are added a slice at a time, each slice in a call
// posted behind what else waits for the UI thread, so input and timers are
// still served in between.
void TForm1::AddReceivedRows() {
  const bool more = received_.TakeOldest(messagesBeingAdded_, kRowsPerCall);
  for (const CanMessage& message : messagesBeingAdded_) RowsChanged(AddReceivedRow(message));
  if (more) PostAddReceivedRows();
}

// Asks the worker to stop and waits until it has ended, so that no worker call
// for the port overlaps or follows the close that comes next.
void TForm1::StopReceiveWorker() {
  if (!RecvThread) return;
  RecvThread->Terminate();
  RecvThread->WaitFor();
  RecvThread.reset();
}

// The window goes away by some other way than Exit: no worker may outlive it,
// and an open port is closed after its worker has stopped.
void TForm1::ShutDownConnection() {
  const bool portOpen = COMOpen == 1;
  COMOpen = 0;
  StopReceiveWorker();
  if (portOpen) UartClose(SerialSettings.COMPort);
}
