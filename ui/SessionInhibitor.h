#pragma once
// While a split or a join runs, the desktop is asked not to end the session
// under it: the desktop portal's Inhibit with the log-off flag (GNOME and
// KDE honour it under Wayland and X11) and logind's "delay" lock for sleep,
// which gives the program a moment before the machine sleeps. Both through
// D-Bus, both let go when the job ends. Where neither service exists,
// nothing is held and nothing is said: the session manager's own question
// to Qt (commitDataRequest) still refuses a log-off where it asks one.
//
// Every call is asynchronous: a slow or missing service never holds up the
// window. Window thread only.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace tavrin {

class TSessionInhibitor : public QObject {
  Q_OBJECT
public:
  // The portal is asked on `session`, logind on `system` (either may be a
  // connection that is not connected: that service is then not asked).
  TSessionInhibitor(const QDBusConnection& session, const QDBusConnection& system, QObject* parent = nullptr);
  // On the user's session bus and the system bus.
  explicit TSessionInhibitor(QObject* parent = nullptr);
  ~TSessionInhibitor() override;

  // Asks for both locks with `reason` (shown by the desktop), unless held.
  void Hold(const QString& reason);
  // Lets both go (a request still under way is let go when it answers).
  void Release();

  bool Held() const { return FHeld; }
  // What the services granted so far: the portal's request object, and
  // whether logind's lock is open.
  QString PortalRequest() const { return FPortalRequest; }
  bool SleepDelayed() const { return FSleepLock.isValid(); }

  // The portal's flag for a log-off (Inhibit's flags: 1 log-off, 2 user
  // switch, 4 suspend, 8 idle).
  static constexpr uint PortalLogout = 1;

signals:
  void Changed();  // a service answered, or the locks were let go

private:
  void AskPortal(const QString& reason);
  void AskLogind(const QString& reason);
  void ClosePortalRequest(const QString& request);
  QDBusConnection FSession;
  QDBusConnection FSystem;
  bool FHeld = false;
  quint64 FRound = 0;  // a new one at each Hold: answers of an older one are let go
  QString FPortalRequest;
  QDBusUnixFileDescriptor FSleepLock;
};

}  // namespace tavrin
