/*
 * Holds two session locks over D-Bus for the length of a job: an Inhibit request to the desktop
 * portal on the session bus, and a sleep delay lock from logind on the system bus. Hold starts a
 * new round and sends both calls without waiting; each reply handler keeps what it was granted
 * only if the round is still the same, and otherwise lets it go. Release also starts a new round,
 * closes the stored portal request, drops the logind descriptor and emits Changed. A second Hold
 * while held does nothing, and so does a Release while not held.
 */
#include "SessionInhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <utility>

namespace tavrin {

namespace {

const char* const PortalService = "org.freedesktop.portal.Desktop";
const char* const PortalPath = "/org/freedesktop/portal/desktop";
const char* const PortalInterface = "org.freedesktop.portal.Inhibit";
const char* const RequestInterface = "org.freedesktop.portal.Request";
const char* const LogindService = "org.freedesktop.login1";
const char* const LogindPath = "/org/freedesktop/login1";
const char* const LogindInterface = "org.freedesktop.login1.Manager";

}  // namespace

TSessionInhibitor::TSessionInhibitor(const QDBusConnection& session, const QDBusConnection& system, QObject* parent)
    : QObject(parent), FSession(session), FSystem(system) {}

TSessionInhibitor::TSessionInhibitor(QObject* parent)
    : TSessionInhibitor(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent) {}

// Releasing here ends both locks with the object, even if the job's end never called Release.
TSessionInhibitor::~TSessionInhibitor() { Release(); }

void TSessionInhibitor::Hold(const QString& reason) {
  if (FHeld) return;
  FHeld = true;
  // Tells late answers apart. Hold makes round 1, Release makes round 2, and the next Hold makes
  // round 3: a round-1 portal reply that comes in now sees 1 != 3 and closes its request instead
  // of storing it.
  ++FRound;
  if (FSession.isConnected()) AskPortal(reason);
  if (FSystem.isConnected()) AskLogind(reason);
}

void TSessionInhibitor::Release() {
  if (!FHeld) return;
  FHeld = false;
  // Any reply still under way now sees a different round and gives up what it gets.
  ++FRound;
  // std::exchange empties FPortalRequest before the Close is sent, so PortalRequest reads empty at
  // once.
  if (!FPortalRequest.isEmpty()) ClosePortalRequest(std::exchange(FPortalRequest, QString()));
  // Closing the descriptor ends logind's lock.
  FSleepLock = QDBusUnixFileDescriptor();
  emit Changed();
}

void TSessionInhibitor::AskPortal(const QString& reason) {
  QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInterface, "Inhibit");
  // No parent window handle: the portal takes the request from the program.
  call << QString() << PortalLogout << QVariantMap{{QStringLiteral("reason"), reason}};
  auto* watcher = new QDBusPendingCallWatcher(FSession.asyncCall(call), this);
  const quint64 round = FRound;
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, round](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *done;
    if (reply.isError()) return;  // no portal, or it refused: nothing is held
    const QString request = reply.value().path();
    if (round != FRound) {
      ClosePortalRequest(request);  // the job ended meanwhile
      return;
    }
    FPortalRequest = request;
    emit Changed();
  });
}

void TSessionInhibitor::AskLogind(const QString& reason) {
  QDBusMessage call = QDBusMessage::createMethodCall(LogindService, LogindPath, LogindInterface, "Inhibit");
  // logind's order: what is inhibited, who asks, why, and the mode.
  call << QStringLiteral("sleep") << QStringLiteral("Tavrin") << reason << QStringLiteral("delay");
  auto* watcher = new QDBusPendingCallWatcher(FSystem.asyncCall(call), this);
  const quint64 round = FRound;
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, round](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
    // An answer for an ended job goes with the reply: its descriptor closes.
    if (reply.isError() || round != FRound) return;
    FSleepLock = reply.value();
    emit Changed();
  });
}

void TSessionInhibitor::ClosePortalRequest(const QString& request) {
  const QDBusMessage close = QDBusMessage::createMethodCall(PortalService, request, RequestInterface, "Close");
  // The reply to Close is not awaited; nothing is stored from it.
  FSession.asyncCall(close);
}

}  // namespace tavrin
