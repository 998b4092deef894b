#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QString>
#include <QTcpServer>

class QThread;

// A loopback proxy for tests and the demo: an HTTP proxy (absolute-URI requests, as a browser's proxy gets
// them) or a SOCKS5 proxy (RFC 1928, CONNECT, with or without user and password, RFC 1929), on a thread of
// its own so that a test's event loop and the proxy never wait for each other.
namespace emulator {

class ProxyServer : public QTcpServer
{
    Q_OBJECT

public:
    enum class Kind
    {
        Http,
        Socks5
    };

    explicit ProxyServer(Kind kind, QObject *parent = nullptr);

    // Asks for this user and password (HTTP: Proxy-Authorization Basic; SOCKS5: method 2).
    void setCredentials(const QString &user, const QString &password);
    // A SOCKS5 proxy that refuses every connection it is asked to open (reply 2, "not allowed by ruleset"),
    // as a proxy that does not serve this client does (thread-safe).
    void setRefusing(bool refusing) { m_refusing.storeRelaxed(refusing ? 1 : 0); }
    bool refusing() const { return m_refusing.loadRelaxed() != 0; }
    // Every request passed on, counted (thread-safe).
    int requests() const { return m_requests.loadRelaxed(); }
    // "http://127.0.0.1:PORT" or "socks5://user:password@127.0.0.1:PORT".
    QString address() const;

protected:
    void incomingConnection(qintptr handle) override;

private:
    friend class ProxyConnection;
    Kind m_kind;
    QString m_user, m_password;
    QAtomicInt m_requests;
    QAtomicInt m_refusing;
};

// A proxy on its own thread, listening on loopback from construction to destruction.
class ProxyThread
{
public:
    explicit ProxyThread(ProxyServer::Kind kind, const QString &user = QString(),
                         const QString &password = QString());
    ~ProxyThread();
    ProxyThread(const ProxyThread &) = delete;
    ProxyThread &operator=(const ProxyThread &) = delete;

    ProxyServer *server() const { return m_server; }
    QString address() const { return m_address; }

private:
    QThread *m_thread;
    ProxyServer *m_server = nullptr;
    QString m_address;
};

// An address where no proxy listens (a port just closed), for tests of a dead proxy.
QString deadProxyAddress();

} // namespace emulator
