#include "core/ini/modINI.h"
#include "emulator/EngineEmulator.h"
#include "emulator/ProxyServer.h"

#include "../support/TestFiles.h"
#include "../support/TestText.h"

#include <QDBusConnection>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testText::s;

// The notification service of a desktop, on a private session bus of the test's own.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList received; // "summary|body"

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        received.append(summary + u'|' + body);
        return uint(received.size());
    }
};

// vantory-scan's daily job as a user runs it: watched saved searches, one update of all, alerts (standard
// error, JSON, exit status, a command, a desktop notification) and proxies, against the engine emulator.
class TestUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    emulator::EmulatorThread *m_engines = nullptr;
    QProcessEnvironment m_extra;

    struct Result
    {
        int code = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs vantory-scan with the event loop running, so that a bus service of the test can answer it.
    Result run(const QStringList &arguments, const QString &programFolder = QString())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(s("XDG_CONFIG_HOME"), m_dir.filePath(s("config")));
        env.remove(s("DBUS_SESSION_BUS_ADDRESS")); // no desktop of the machine's own is ever told
        for (const QString &key : m_extra.keys())
            env.insert(key, m_extra.value(key));
        process.setProcessEnvironment(env);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(
            s(VANTORY_BIN_DIR "/vantory-scan"),
            QStringList{s("--program-folder"), programFolder.isEmpty() ? m_dir.path() : programFolder} +
                arguments);
        if (!finished.wait(60000))
            process.kill();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // Runs vantory-scan with a desktop of the test's own: a private session bus whose notification service
    // is desktop.
    Result runWithDesktop(const QStringList &arguments, FakeNotifications &desktop,
                          const QString &programFolder = QString())
    {
        QProcess bus;
        bus.start(s("dbus-daemon"), {s("--session"), s("--nofork"), s("--print-address")});
        if (!bus.waitForStarted(10000) || !bus.waitForReadyRead(10000))
            return {};
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        Result result;
        {
            QDBusConnection connection = QDBusConnection::connectToBus(address, s("test-desktop"));
            if (connection.isConnected() && connection.registerService(s("org.freedesktop.Notifications")) &&
                connection.registerObject(s("/org/freedesktop/Notifications"), &desktop,
                                          QDBusConnection::ExportAllSlots)) {
                m_extra.insert(s("DBUS_SESSION_BUS_ADDRESS"), address);
                result = run(arguments, programFolder);
                m_extra.clear();
            }
            QDBusConnection::disconnectFromBus(s("test-desktop"));
        }
        bus.kill();
        bus.waitForFinished();
        return result;
    }

    QString file(const char *name) const
    {
        return m_dir.filePath(s("Saved/%1.vty").arg(QLatin1String(name)));
    }
    QString value(const char *name, const char *section, const char *date) const
    {
        return modINI::ReadINI(QString::fromLatin1(section), QString::fromLatin1(date), s("none"),
                               file(name));
    }

private slots:
    void initTestCase()
    {
        m_engines = new emulator::EmulatorThread;
        QVERIFY(m_engines->isListening());
        QVERIFY(m_engines->emulator()->writeSettingsIni(m_dir.filePath(s("settings.ini"))));
        QVERIFY(QDir(m_dir.path()).mkpath(s("Saved")));
    }

    void cleanupTestCase() { delete m_engines; }

    void watchList()
    {
        QCOMPARE(run({s("--watch"), s("a"), s("http://up1.example")}).code, 0);
        QCOMPARE(run({s("--watch"), s("b"), s("http://up2.example")}).code, 0);
        QCOMPARE(run({s("--watch"), s("c"), s("http://up3.example")}).code, 0);
        QCOMPARE(run({s("--watch"), s("c")}).code, 0);
        QCOMPARE(run({s("--watch"), s("c")}).code, 2); // not watched any more
        QCOMPARE(run({s("--watch"), s("../x"), s("http://x.example")}).code, 2);
        // A saved search has one URL: watching another replaces it.
        QCOMPARE(run({s("--watch"), s("b"), s("http://up9.example")}).code, 0);
        QCOMPARE(run({s("--watch"), s("b"), s("http://up2.example")}).code, 0);
        const Result list = run({s("--watched")});
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out, QByteArray("a\thttp://up1.example\t-\nb\thttp://up2.example\t-\n"));
        // Watches are kept per saved search: a second one of the same URL keeps the first.
        QCOMPARE(run({s("--watch"), s("twin"), s("http://up1.example")}).code, 0);
        QCOMPARE(
            run({s("--watched")}).out,
            QByteArray("a\thttp://up1.example\t-\nb\thttp://up2.example\t-\ntwin\thttp://up1.example\t-\n"));
        QCOMPARE(run({s("--watch"), s("twin")}).code, 0);
        // Watches belong to their program folder: another one has none, and its update makes nothing.
        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkpath(s("Saved")));
        QVERIFY(m_engines->emulator()->writeSettingsIni(other.filePath(s("settings.ini"))));
        QCOMPARE(run({s("--watched")}, other.path()).out, QByteArray());
        const Result elsewhere = run({s("--update-all")}, other.path());
        QCOMPARE(elsewhere.code, 0);
        QVERIFY(elsewhere.err.contains("no saved search is watched"));
        QCOMPARE(QDir(other.filePath(s("Saved"))).entryList(QDir::Files), QStringList());
        // A store that cannot be written: --watch fails, with the reason.
        QVERIFY(QDir(m_dir.path()).mkpath(s("blocked")));
        QVERIFY(testFiles::write(m_dir.filePath(s("blocked/Vantory")), "not a folder"));
        m_extra.insert(s("XDG_CONFIG_HOME"), m_dir.filePath(s("blocked")));
        const Result unwritable = run({s("--watch"), s("z"), s("http://z.example")});
        m_extra.clear();
        QCOMPARE(unwritable.code, 1);
        QVERIFY2(unwritable.err.contains("could not be written"), unwritable.err);
        QVERIFY(!unwritable.err.contains("Watched"));
        QCOMPARE(run({s("--alert-drop"), s("10"), s("x.txt")}).code, 2);
        QCOMPARE(run({s("--update-all"), s("--alert-drop"), s("101")}).code, 2);
        QCOMPARE(run({s("--update-all"), s("list.txt")}).code, 2);
    }

    // Day by day: the right rows into the right files; a drop, a recovery (no alert), failures in a row.
    void updatesAndAlerts()
    {
        auto *emu = m_engines->emulator();
        testFiles::write(file("other"), "\r\n[Google]\r\n11-30-26=5\r\n");
        emu->setCount(1, s("http://up1.example"), 1000);
        emu->setCount(1, s("http://up2.example"), 800);
        Result day = run({s("--update-all"), s("--date"), s("2026-12-01")});
        QVERIFY2(day.code == 0, day.err);
        QCOMPARE(value("a", "Google", "12-01-26"), s("1000"));
        QCOMPARE(value("b", "Google", "12-01-26"), s("800"));
        QCOMPARE(testFiles::read(file("other")), QByteArray("\r\n[Google]\r\n11-30-26=5\r\n"));
        QVERIFY(!QFile::exists(file("c")));
        QVERIFY(day.out.startsWith("Domain Name"));

        // Day 2: a's Google count falls by 60 %, b's Google is blocked.
        emu->setCount(1, s("http://up1.example"), 400);
        emu->setMode(1, s("http://up2.example"), emulator::Mode::Blocked);
        const QString record = m_dir.filePath(s("alerts.txt"));
        const QString command =
            s("echo \"$VANTORY_ALERT_KIND|$VANTORY_ALERT_NAME|$VANTORY_ALERT_URL|"
              "$VANTORY_ALERT_ENGINE|$VANTORY_ALERT_OLD|$VANTORY_ALERT_NEW|$VANTORY_ALERT_DATE\" >> ") +
            record;
        day = run({s("--update-all"), s("--date"), s("2026-12-02"), s("--alert-drop"), s("50"),
                   s("--alert-failures"), s("2"), s("--json"), s("--on-alert"), command});
        QCOMPARE(day.code, 4);
        const QJsonArray alerts = QJsonDocument::fromJson(day.out).object().value(s("alerts")).toArray();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).toObject().value(s("kind")).toString(), s("drop"));
        QCOMPARE(alerts.at(0).toObject().value(s("engine")).toString(), s("Google"));
        QCOMPARE(testFiles::read(record),
                 QByteArray("drop|a|http://up1.example|Google|1000|400|2026-12-02\n"));
        QVERIFY2(
            day.err.contains("ALERT drop: a (http://up1.example), Google 1000 -> 400 (-60%) on 2026-12-02"),
            day.err);
        QCOMPARE(value("b", "Google", "12-02-26"), s("none")); // a gap, not a zero
        QCOMPARE(value("b", "Altavista", "12-02-26").isEmpty(), false);

        // Day 3: a recovers (no alert), b's Google fails again: two updates in a row. A desktop is told.
        FakeNotifications desktop;
        emu->setCount(1, s("http://up1.example"), 1000);
        day = runWithDesktop({s("--update-all"), s("--date"), s("2026-12-03"), s("--alert-drop"), s("50"),
                              s("--alert-failures"), s("2")},
                             desktop);
        QCOMPARE(day.code, 4);
        const QStringList lines = QString::fromUtf8(day.err).split(u'\n').filter(s("ALERT"));
        QCOMPARE(lines,
                 QStringList{s("ALERT failures: b (http://up2.example), Google gave no count in 2 updates "
                               "in a row on 2026-12-03")});
        QCOMPARE(desktop.received.size(), 1);
        QVERIFY2(desktop.received.first().startsWith(s("Vantory: failures of b|failures: b")),
                 qPrintable(desktop.received.first()));

        // Day 4: all well: no alert. An alert command that fails makes the run fail (1 before 4).
        emu->setMode(1, s("http://up2.example"), emulator::Mode::None);
        QCOMPARE(run({s("--update-all"), s("--date"), s("2026-12-04"), s("--alert-failures"), s("2")}).code,
                 0);
        emu->setCount(1, s("http://up1.example"), 10);
        day = run({s("--update-all"), s("--date"), s("2026-12-05"), s("--alert-drop"), s("50"),
                   s("--on-alert"), s("exit 7")});
        QCOMPARE(day.code, 1);
        QVERIFY(day.err.contains("the alert command failed (exit status 7)"));
        QStringList dates;
        modINI::GetINISections(dates, file("a"));
        QCOMPARE(value("a", "Google", "12-05-26"), s("10"));

        // Alert commands that never end: each is stopped with everything it started, and the run's time for
        // them is bounded (2 s here): the second alert's command is not run at all.
        emu->setCount(1, s("http://up1.example"), 1000);
        emu->setCount(1, s("http://up2.example"), 1000);
        QCOMPARE(run({s("--update-all"), s("--date"), s("2026-12-06")}).code, 0);
        emu->setCount(1, s("http://up1.example"), 1);
        emu->setCount(1, s("http://up2.example"), 1);
        const QString pids = m_dir.filePath(s("pids.txt"));
        m_extra.insert(s("VANTORY_ALERT_SECONDS"), s("2"));
        const QString pages = m_dir.filePath(s("update-pages"));
        day = run({s("--update-all"), s("--date"), s("2026-12-07"), s("--alert-drop"), s("50"),
                   s("--keep-pages"), pages, s("--on-alert"),
                   s("sleep 1000 & echo $! >> ") + pids + s("; sleep 1000")});
        m_extra.clear();
        QCOMPARE(day.code, 1);
        QVERIFY2(day.err.contains("the alert command timed out after 2 s and was stopped"), day.err);
        // The same update kept its pages: --keep-pages goes with --update-all too (two URLs, six engines).
        QCOMPARE(QJsonDocument::fromJson(testFiles::read(pages + s("/index.json"))).array().size(), 12);
        QVERIFY2(day.err.contains("alert command(s) not run: the alert commands of this run used their 2 s"),
                 day.err);
        const QList<QByteArray> started = testFiles::read(pids).trimmed().split('\n');
        QCOMPARE(started.size(), 1);
        QFile stat(s("/proc/%1/stat").arg(QString::fromLatin1(started.first())));
        // Gone, or a zombie waiting for a parent that does not reap it.
        QVERIFY(!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "));

        // A failing engine raises its alert when its run of failures reaches the limit, not every day after;
        // after a count, a new run of failures alerts again.
        auto failureAlerts = [this](const char *date) {
            const Result r = run(
                {s("--update-all"), s("--date"), QString::fromLatin1(date), s("--alert-failures"), s("2")});
            return QString::fromUtf8(r.err).split(u'\n').filter(s("ALERT failures: b")).size();
        };
        emu->setMode(1, s("http://up2.example"), emulator::Mode::Blocked);
        QCOMPARE(failureAlerts("2026-12-08"), 0);
        QCOMPARE(failureAlerts("2026-12-09"), 1);
        QCOMPARE(failureAlerts("2026-12-10"), 0);
        QCOMPARE(failureAlerts("2026-12-11"), 0);
        emu->setMode(1, s("http://up2.example"), emulator::Mode::None);
        QCOMPARE(failureAlerts("2026-12-12"), 0);
        emu->setMode(1, s("http://up2.example"), emulator::Mode::Blocked);
        QCOMPARE(failureAlerts("2026-12-13"), 0);
        QCOMPARE(failureAlerts("2026-12-14"), 1);
        emu->setMode(1, s("http://up2.example"), emulator::Mode::None);
    }

    // A desktop shows names, URLs and texts as they are: their markup is escaped.
    void notificationsShowTextAsItIs()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(s("Saved")));
        QVERIFY(m_engines->emulator()->writeSettingsIni(folder.filePath(s("settings.ini"))));
        QCOMPARE(run({s("--watch"), s("<b>Tom & Jerry"), s("http://markup.example")}, folder.path()).code, 0);
        m_engines->emulator()->setMode(1, s("http://markup.example"), emulator::Mode::Blocked);
        FakeNotifications desktop;
        const Result r =
            runWithDesktop({s("--update-all"), s("--alert-failures"), s("1")}, desktop, folder.path());
        m_engines->emulator()->setMode(1, s("http://markup.example"), emulator::Mode::None);
        QCOMPARE(r.code, 4);
        QCOMPARE(desktop.received.size(), 1);
        const QString body = desktop.received.first().section(u'|', 1);
        QVERIFY2(body.startsWith(s("failures: &lt;b&gt;Tom &amp; Jerry (http://markup.example)")),
                 qPrintable(body));
    }

    // Through an HTTP proxy, a SOCKS5 proxy with a password, both in turn, and a dead one.
    void proxies()
    {
        emulator::ProxyThread http(emulator::ProxyServer::Kind::Http);
        emulator::ProxyThread socks(emulator::ProxyServer::Kind::Socks5, s("user"), s("p@ss"));
        testFiles::write(m_dir.filePath(s("two.txt")), "http://p1.example\nhttp://p2.example\n");
        Result r = run({s("--proxy"), http.address(), s("--csv"), m_dir.filePath(s("two.txt"))});
        QVERIFY2(r.code == 0, r.err);
        QCOMPARE(http.server()->requests(), 12);
        const QString socksAddress = s("socks5://user:p%40ss@127.0.0.1:%1").arg(socks.server()->serverPort());
        r = run({s("--proxy"), socksAddress, s("--csv"), m_dir.filePath(s("two.txt"))});
        QVERIFY2(r.code == 0, r.err);
        QCOMPARE(socks.server()->requests(), 6); // one tunnel per engine, kept open for its second request
        // In turn: one request per engine through each.
        r = run({s("--proxy"), http.address(), s("--proxy"), socksAddress, s("--csv"),
                 m_dir.filePath(s("two.txt"))});
        QVERIFY2(r.code == 0, r.err);
        QCOMPARE(http.server()->requests(), 18);
        QCOMPARE(socks.server()->requests(), 12);
        // A wrong password, a dead proxy, a SOCKS5 proxy that refuses: every cell "proxy", never "network".
        emulator::ProxyThread refusing(emulator::ProxyServer::Kind::Socks5);
        refusing.server()->setRefusing(true);
        for (const QString &bad : {s("socks5://user:wrong@127.0.0.1:%1").arg(socks.server()->serverPort()),
                                   emulator::deadProxyAddress(), refusing.address()}) {
            r = run({s("--proxy"), bad, s("--json"), s("--retries"), s("0"), m_dir.filePath(s("two.txt"))});
            QCOMPARE(r.code, 3);
            const QJsonArray rows = QJsonDocument::fromJson(r.out).object().value(s("rows")).toArray();
            QCOMPARE(rows.size(), 2);
            for (const QJsonValue &cell : rows.at(0).toObject().value(s("cells")).toArray())
                QVERIFY2(cell.toObject().value(s("status")).toString() == s("proxy"),
                         qPrintable(cell.toObject().value(s("detail")).toString()));
            QVERIFY(!r.out.contains("wrong")); // no password in the report
        }
        QCOMPARE(run({s("--proxy"), s("ftp://127.0.0.1:21"), m_dir.filePath(s("two.txt"))}).code, 2);
    }

    // Blocks count per proxy: a proxy is dropped for the engine after three, the engine suspended when none
    // is left.
    void blocksPerProxy()
    {
        emulator::ProxyThread one(emulator::ProxyServer::Kind::Http);
        emulator::ProxyThread two(emulator::ProxyServer::Kind::Http);
        QByteArray list;
        for (int i = 1; i <= 8; ++i) {
            const QString url = s("http://bp%1.example").arg(i);
            m_engines->emulator()->setMode(2, url, emulator::Mode::Blocked);
            list += url.toLatin1() + '\n';
        }
        testFiles::write(m_dir.filePath(s("eight.txt")), list);
        const Result r = run({s("--proxy"), one.address(), s("--proxy"), two.address(), s("--json"),
                              s("--sequential"), m_dir.filePath(s("eight.txt"))});
        QCOMPARE(r.code, 3);
        const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
        const QJsonObject altavista = doc.value(s("engines")).toArray().at(1).toObject();
        QCOMPARE(altavista.value(s("asked")).toInt(), 6);
        QVERIFY(altavista.value(s("suspended")).toBool());
        QVERIFY2(
            r.err.contains("Altavista: 6 asked, 0 counts, 0 zero, 6 failed (blocked 6), 2 not asked, proxies "
                           "dropped after 3 blocked answers: " +
                           one.address().toLatin1() + ", " + two.address().toLatin1() +
                           ", suspended after 3 blocked answers"),
            r.err);
    }
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
