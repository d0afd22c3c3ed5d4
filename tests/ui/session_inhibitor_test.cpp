// The session inhibitor against stand-ins for the desktop portal and logind
// on a private D-Bus bus of the test's own (dbus-daemon): what it asks for,
// that it lets go when the job ends (also when the answer comes after the
// end), that a missing service costs nothing, and that the main window holds
// it while a split runs.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <poll.h>
#include <unistd.h>

#include "Main.h"
#include "MainCut.h"
#include "NativePath.h"
#include "SessionInhibitor.h"
#include "workers/WorkerPorts.h"
#include "support/DialogScript.h"
#include "support/Scratch.h"

using tavrin::TSessionInhibitor;
using tavrin::test::TDialogScript;
using tavrin::test::TScratch;

namespace {

const char* const RequestPath = "/org/freedesktop/portal/desktop/request/1_0/tavrin1";

// org.freedesktop.portal.Request: the object a portal's Inhibit returns;
// closing it ends the inhibition.
class TFakeRequest : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
  int Closed = 0;
public slots:
  void Close() { ++Closed; }
};

// org.freedesktop.portal.Inhibit, recording each call.
class TFakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
  int Calls = 0;
  uint Flags = 0;
  QString Reason;
public slots:
  QDBusObjectPath Inhibit(const QString&, uint flags, const QVariantMap& options) {
    ++Calls;
    Flags = flags;
    Reason = options.value("reason").toString();
    return QDBusObjectPath(RequestPath);
  }
};

// org.freedesktop.login1.Manager's Inhibit: hands out one end of a pipe and
// keeps the other, which sees the end of the lock as the pipe's end.
class TFakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
  ~TFakeLogind() override {
    if (Kept >= 0) ::close(Kept);
  }
  QString What, Mode;
  int Kept = -1;
  // True while some process still holds the end handed out.
  bool LockOpen() const {
    pollfd fd{Kept, POLLIN, 0};
    return Kept >= 0 && ::poll(&fd, 1, 0) == 0;
  }
public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode) {
    What = what;
    Mode = mode;
    int ends[2];
    if (::pipe(ends) != 0) return {};
    Kept = ends[0];
    QDBusUnixFileDescriptor handed(ends[1]);  // a copy of its own
    ::close(ends[1]);
    return handed;
  }
};

}  // namespace

class SessionInhibitorTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TScratch> FDir;
  QProcess FDaemon;
  QString FAddress;
  int FConnections = 0;
  std::unique_ptr<TFakePortal> FPortal;
  std::unique_ptr<TFakeRequest> FRequest;
  std::unique_ptr<TFakeLogind> FLogind;

  // A new connection to the private bus, closed at the test's end.
  QDBusConnection Connect() {
    const QString name = QString("test-%1").arg(++FConnections);
    FNames << name;
    return QDBusConnection::connectToBus(FAddress, name);
  }
  QStringList FNames;
  // The stand-ins, on the services' own connection, taken back at the end of
  // each test.
  void OfferServices(bool portal, bool logind) {
    QDBusConnection services = QDBusConnection("services");
    QVERIFY(services.isConnected());
    if (portal) {
      QVERIFY(services.registerService("org.freedesktop.portal.Desktop"));
      QVERIFY(services.registerObject("/org/freedesktop/portal/desktop", FPortal.get(), QDBusConnection::ExportAllSlots));
      QVERIFY(services.registerObject(RequestPath, FRequest.get(), QDBusConnection::ExportAllSlots));
    }
    if (logind) {
      QVERIFY(services.registerService("org.freedesktop.login1"));
      QVERIFY(services.registerObject("/org/freedesktop/login1", FLogind.get(), QDBusConnection::ExportAllSlots));
    }
  }

private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) QSKIP("no dbus-daemon here");
    FDir = std::make_unique<TScratch>();
    QVERIFY(FDir->IsValid());
    // A bus of its own that starts no service by itself.
    const QString config = FDir->PathOf("bus.conf");
    QVERIFY(TScratch::WriteFile(config, QString("<busconfig><type>session</type><listen>unix:path=%1</listen>"
                                                "<auth>EXTERNAL</auth><policy context=\"default\">"
                                                "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/><allow user=\"*\"/>"
                                                "</policy></busconfig>")
                                            .arg(FDir->PathOf("bus"))
                                            .toUtf8()));
    FDaemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY(FDaemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    QVERIFY(!FAddress.isEmpty());
    QVERIFY(QDBusConnection::connectToBus(FAddress, "services").isConnected());
  }
  void cleanup() {
    QDBusConnection services = QDBusConnection("services");
    services.unregisterObject("/org/freedesktop/portal/desktop");
    services.unregisterObject(RequestPath);
    services.unregisterObject("/org/freedesktop/login1");
    services.unregisterService("org.freedesktop.portal.Desktop");
    services.unregisterService("org.freedesktop.login1");
    for (const QString& name : FNames) QDBusConnection::disconnectFromBus(name);
    FNames.clear();
  }
  void cleanupTestCase() {
    QDBusConnection::disconnectFromBus("services");
    FDaemon.terminate();
    FDaemon.waitForFinished();
  }
  void init() {
    FPortal = std::make_unique<TFakePortal>();
    FRequest = std::make_unique<TFakeRequest>();
    FLogind = std::make_unique<TFakeLogind>();
  }

  // Held: the portal's log-off flag with the reason, logind's delay lock for
  // sleep; let go: the request closed, the lock's descriptor closed.
  void holdsBothAndLetsThemGo() {
    OfferServices(true, true);
    const QDBusConnection bus = Connect();
    TSessionInhibitor inhibitor(bus, bus);
    inhibitor.Hold("splitting");
    QTRY_COMPARE(inhibitor.PortalRequest(), QString(RequestPath));
    QTRY_VERIFY(inhibitor.SleepDelayed());
    QCOMPARE(FPortal->Calls, 1);
    QCOMPARE(FPortal->Flags, TSessionInhibitor::PortalLogout);
    QCOMPARE(FPortal->Reason, QString("splitting"));
    QCOMPARE(FLogind->What, QString("sleep"));
    QCOMPARE(FLogind->Mode, QString("delay"));
    QVERIFY(FLogind->LockOpen());
    inhibitor.Hold("again");  // held already: not asked twice
    QTest::qWait(50);
    QCOMPARE(FPortal->Calls, 1);

    inhibitor.Release();
    QTRY_COMPARE(FRequest->Closed, 1);
    QTRY_VERIFY(!FLogind->LockOpen());
    QVERIFY(!inhibitor.Held());
  }

  // A job shorter than the services' answers: what they grant afterwards is
  // let go at once.
  void letsGoWhatIsGrantedAfterTheEnd() {
    OfferServices(true, true);
    const QDBusConnection bus = Connect();
    TSessionInhibitor inhibitor(bus, bus);
    inhibitor.Hold("splitting");
    inhibitor.Release();
    QTRY_COMPARE(FPortal->Calls, 1);
    QTRY_COMPARE(FRequest->Closed, 1);
    QTRY_VERIFY(FLogind->Kept >= 0);
    QTRY_VERIFY(!FLogind->LockOpen());
    QVERIFY(inhibitor.PortalRequest().isEmpty());
    QVERIFY(!inhibitor.SleepDelayed());
  }

  // Neither service on the bus, or no bus at all: nothing is held, nothing
  // fails, and the next job asks again.
  void withoutTheServicesNothingIsHeld() {
    const QDBusConnection bus = Connect();
    TSessionInhibitor inhibitor(bus, QDBusConnection("not connected"));
    QSignalSpy changed(&inhibitor, &TSessionInhibitor::Changed);
    inhibitor.Hold("splitting");
    QTest::qWait(200);
    QVERIFY(inhibitor.PortalRequest().isEmpty());
    QVERIFY(!inhibitor.SleepDelayed());
    QCOMPARE(changed.count(), 0);
    inhibitor.Release();
    OfferServices(true, false);
    inhibitor.Hold("splitting");
    QTRY_COMPARE(inhibitor.PortalRequest(), QString(RequestPath));
  }

  // The main window holds it from a split's start to its end.
  void theWindowHoldsItWhileASplitRuns() {
    OfferServices(true, true);
    TDialogScript script;
    const QString dest = FDir->MakeFolder("out");
    script.Folders = {dest};
    script.Boxes.Answer = [](const tavrin::test::TShownBox&) { return int(tavrin::IDNO); };
    TfrmMain window;
    const QDBusConnection bus = Connect();
    window.FInhibitor = new TSessionInhibitor(bus, bus, &window);
    window.tabCut->SetCutSource(tavrin::ToNative(FDir->MakeSample("data.bin", 3000000)));
    window.tabCut->btnCut->click();
    QVERIFY(window.FInhibitor->Held());
    QTRY_VERIFY_WITH_TIMEOUT(window.tabCut->btnCut->isEnabled(), 25000);
    QVERIFY(!window.FInhibitor->Held());
    QTRY_COMPARE(FRequest->Closed, 1);
    QCOMPARE(FPortal->Calls, 1);
    QCOMPARE(FPortal->Reason, QString("ファイルの分割または結合を行っています。"));
    QTRY_VERIFY(!FLogind->LockOpen());
  }
};

QTEST_MAIN(SessionInhibitorTest)
#include "session_inhibitor_test.moc"
