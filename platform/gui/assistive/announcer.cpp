#include "platform/gui/assistive/announcer.h"

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void SendAnnouncement(QWidget* source, const QString& message, QAccessible::AnnouncementPoliteness politeness) {
  QAccessibleAnnouncementEvent event(source, message);
  event.setPoliteness(politeness);
  QAccessible::updateAccessibility(&event);
}

#else

// An object only screen readers see, in the window's accessibility tree: a
// notification whose name is the last announcement. Orca speaks a
// notification as it shows, whatever has the focus.
class Notice : public QAccessibleInterface {
 public:
  explicit Notice(QWidget* window) : window_(window) {}

  void Show(const QString& message) {
    message_ = message;
    QAccessibleEvent event(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
  }

  bool isValid() const override { return !window_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? message_ : QString(); }
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }

 private:
  QPointer<QWidget> window_;
  QString message_;
};

// The notice of `window`, made at its first announcement; the accessibility
// cache owns it, and it goes when the window goes.
Notice* NoticeOf(QWidget* window) {
  static QHash<QWidget*, Notice*> notices;
  if (Notice* notice = notices.value(window)) return notice;
  auto* notice = new Notice(window);
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(notice);
  notices.insert(window, notice);
  QObject::connect(window, &QObject::destroyed, [window, id] {
    notices.remove(window);
    QAccessible::deleteAccessibleInterface(id);
  });
  return notice;
}

#endif

}  // namespace

void Announce(QWidget* source, const QString& message) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  SendAnnouncement(source, message, QAccessible::AnnouncementPoliteness::Polite);
#else
  NoticeOf(source->window())->Show(message);
#endif
}
