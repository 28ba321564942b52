#pragma once

// The main window TForm1 and the program's process-wide state.

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/received_list/received_list_view.h"
#include "app/received_list/rows_news.h"
#include "app/serial_settings.h"
#include "can/receive_worker.h"
#include "platform/gui/form.h"

class TForm1 : public TForm {
 public:  // the controls, in the order of the window description
  QPushButton* Button_Exit;
  QGroupBox* GroupBox1;
  QPushButton* Button_CloseCOM;
  QPushButton* Button_OpenCOM;
  QComboBox* Combo_COMPort;
  QComboBox* Combo_COMData;
  QComboBox* Combo_COMParity;
  QComboBox* Combo_COMStop;
  QComboBox* Combo_COMBaud;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* Label17;
  QGroupBox* GroupBox2;
  QLabel* Label13;
  QLabel* Label14;
  QLabel* Label4;
  QLabel* Label3;
  QLineEdit* Edit_MsgID;
  QLineEdit* Edit_MODE;
  QLineEdit* Edit_RTR;
  QLineEdit* Edit_DLC;
  QLabel* Label12;
  QLabel* Label11;
  QLabel* Label10;
  QLabel* Label9;
  QLabel* Label8;
  QLabel* Label7;
  QLabel* Label6;
  QLabel* Label5;
  QLineEdit* Edit_D0;
  QLineEdit* Edit_D1;
  QLineEdit* Edit_D2;
  QLineEdit* Edit_D3;
  QLineEdit* Edit_D4;
  QLineEdit* Edit_D5;
  QLineEdit* Edit_D6;
  QLineEdit* Edit_D7;
  QPushButton* Button_Send;
  QLineEdit* SendEdit;
  QCheckBox* CANCheckBox;
  QGroupBox* GroupBox3;
  TReceivedListView* ListView1;  // property RowComplete: the list's integer tag
  QPushButton* Button_Clear;

  // The event handlers.
  void Button_ExitClick(QObject* Sender);
  void Combo_COMPortChange(QObject* Sender);
  void Combo_COMBaudChange(QObject* Sender);
  void Combo_COMDataChange(QObject* Sender);
  void Combo_COMParityChange(QObject* Sender);
  void Combo_COMStopChange(QObject* Sender);
  void FormCreate(QObject* Sender);
  void Button_OpenCOMClick(QObject* Sender);
  void Button_CloseCOMClick(QObject* Sender);
  void Button_ClearClick(QObject* Sender);
  void Button_SendClick(QObject* Sender);
  void Edit_MODEChange(QObject* Sender);

  // Builds the window from the description "TFORM1".
  explicit TForm1(TApplication* Owner);
  // A window destroyed while the port is open first stops the worker and closes the port.
  ~TForm1() override;

 protected:
  // Closing the window by the window system (close box, system menu, Alt+F4)
  // while the port is open stops the worker and closes the port.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FindControls();
  void BindEvents();
  void PrepareAccessibility();
  // Rows were added to the list; it emptied at its cap on the way when `emptiedAtCap`.
  void RowsChanged(bool emptiedAtCap);
  // Tells the news of the rows once it is due, else waits until it is.
  void TellRowsNewsWhenDue();
  RowsNews::Ms SinceStart() const;
  void BindComboChange(QComboBox* box, void (TForm1::*handler)(QObject* Sender));
  void ShowConnection(bool open);
  // Sets the port box's tooltip and accessible description to what COM1 .. COM9 stand for now.
  void ShowPortMapping();
  // While the port box has the focus or shows its tooltip: the mapping asked
  // again, so that what is shown follows a plug or an unplug.
  void FollowPortMapping();
  void PostAddReceivedRows();
  void AddReceivedRows();
  void StopReceiveWorker();
  void ShutDownConnection();
  // Called on the worker's thread when the device of opening `opening` has vanished.
  void PostDeviceGone(unsigned opening);
  // The device of opening `opening` has vanished: closes the port as Close
  // COM does and tells the operator once. Nothing when that port was closed already.
  void DeviceGone(unsigned opening);

  // Messages from the receive worker waiting for their rows, and the ones
  // being added now (kept for their storage).
  ReceivedQueue received_{[this] { PostAddReceivedRows(); }};
  std::vector<CanMessage> messagesBeingAdded_;
  // Successful opens so far: a vanished device's news is for the opening it came from only.
  unsigned openings_ = 0;
  // Runs FollowPortMapping while the mapping is shown.
  QTimer portMappingFollow_;
  // What a screen reader hears of the rows arriving, and when (accessibility.cpp).
  RowsNews rowsNews_;
  QTimer rowsNewsDue_;
  QElapsedTimer sinceStart_;
};

extern TForm1* Form1;
// 1 from a successful Open COM until Close COM or Exit, else 0; the receive worker reads it.
extern std::atomic<std::uint8_t> COMOpen;
// The receive worker of the open port, or nothing.
extern std::unique_ptr<TMyThread> RecvThread;
extern TSerialSettings SerialSettings;
