#pragma once

#include <QObject>

class QSocketNotifier;

namespace zanvi::host {

// Turns SIGTERM and SIGHUP (the session ending, a service manager stopping us) into a Qt
// signal on the UI thread, through a self-pipe. One per process.
class SessionEnd : public QObject {
  Q_OBJECT

 public:
  explicit SessionEnd(QObject* parent = nullptr);
  ~SessionEnd() override;

 signals:
  void ending();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zanvi::host
