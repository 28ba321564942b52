/*
 * Times clicks through a handshake between a sender thread and the UI thread. The sender stamps
 * sentAt_, raises waiting_ and sends a press and a release; the button's clicked() then runs
 * Answered(), which stores the elapsed time and lowers the flag. If the flag is still up after
 * kAnswerTimeout, the sender counts the click as unanswered and goes on.
 */
#include "bench/click_probe.h"

#include <pthread.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstring>

namespace {
constexpr auto kAnswerTimeout = std::chrono::seconds(1);
constexpr std::uint8_t kLeftButton = 1;
}  // namespace

ClickProbe::ClickProbe(QAbstractButton* button) : button_(button) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  connection_ = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even when it fails, so the error has to be asked for
  // and the object still released.
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return;
  }
  QWidget* window = button_->window();
  window_ = static_cast<std::uint32_t>(window->winId());
  const QPoint centre = button_->mapTo(window, button_->rect().center());
  x_ = static_cast<std::int16_t>(centre.x());
  y_ = static_cast<std::int16_t>(centre.y());
  answered_ = QObject::connect(button_, &QAbstractButton::clicked, button_, [this] { Answered(); });
}

ClickProbe::~ClickProbe() {
  // The sender thread uses connection_, so it must have ended before the connection is closed.
  Stop();
  QObject::disconnect(answered_);
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

void ClickProbe::Start(std::chrono::milliseconds interval) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    answerMs_.clear();
  }
  unanswered_ = 0;
  if (!Available()) return;
  stop_ = false;
  thread_ = std::thread(&ClickProbe::Run, this, interval);
}

void ClickProbe::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<double> ClickProbe::AnswerMs() const {
  std::lock_guard lock(mutex_);
  return answerMs_;
}

void ClickProbe::Run(std::chrono::milliseconds interval) {
  pthread_setname_np(pthread_self(), "click probe");
  while (!stop_) {
    const Clock::time_point next = Clock::now() + interval;
    // Stamped before waiting_ is raised, so that an answer that sees the flag up reads this
    // click's time.
    sentAt_ = Clock::now().time_since_epoch().count();
    waiting_ = true;
    SendClick();
    const Clock::time_point giveUp = Clock::now() + kAnswerTimeout;
    while (waiting_ && !stop_ && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // A click cut short by Stop() is not counted as unanswered.
    if (waiting_.exchange(false) && !stop_) ++unanswered_;
    std::this_thread::sleep_until(next);
  }
}

// A press and a release of the left button at the button's centre, sent to
// the client that owns the window (event mask 0), as the server sends input.
void ClickProbe::SendClick() {
  for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
    xcb_button_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = type;
    event.detail = kLeftButton;
    event.time = XCB_CURRENT_TIME;
    event.event = window_;
    event.event_x = x_;
    event.event_y = y_;
    // X reports the buttons held just before the event: none for the press, button 1 for the
    // release.
    event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
    event.same_screen = 1;
    xcb_send_event(connection_, 0, window_, 0, reinterpret_cast<const char*>(&event));
  }
  xcb_flush(connection_);
}

void ClickProbe::Answered() {
  // Clicks that arrive while none is pending, such as an answer after the timeout, leave no
  // sample.
  if (!waiting_) return;
  const Clock::time_point sent{Clock::duration(sentAt_.load())};
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  {
    std::lock_guard lock(mutex_);
    answerMs_.push_back(ms);
  }
  waiting_ = false;
}
