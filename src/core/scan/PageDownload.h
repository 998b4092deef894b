#pragma once

#include "core/engines/Variables.h"
#include "core/scan/CellReport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

namespace scan {

// Limits that keep a bad server from hanging or flooding a scan.
struct FetchOptions
{
    int idleTimeoutMs = 30000;          // no byte received for this long ends the transfer
    int totalTimeoutMs = 120000;        // the whole transfer never takes longer than this
    qint64 bodyLimit = 8 * 1024 * 1024; // the page is cut at this many bytes
    // Request headers of the engine's definition, if any; ${env:VANTORY_...} in a value is put in at the
    // request and the header is dropped on a redirect to another origin.
    QList<QPair<QByteArray, QByteArray>> headers;
    QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy); // the request's proxy, or none
    // "GET", or "POST" with the download's body sent as contentType. A POST follows no redirect: the
    // redirect is its answer (a POST is never sent again as a GET without its body).
    QByteArray method = QByteArrayLiteral("GET");
    QByteArray contentType = QByteArrayLiteral("application/json");
    // HTTP Basic credentials (${env:VANTORY_...} read at the request), sent over https or to this machine
    // only, and never on to another origin.
    QString username;
    QString password;
};

// "http://host:port" or "socks5://user:password@host:port" as a proxy; false (with a sentence in error) for
// anything else.
bool parseProxy(const QString &text, QNetworkProxy *proxy, QString *error = nullptr);
// Several proxies, each as parseProxy reads it (texts holding several separated by blanks are split); false
// with the first one's sentence in error when one is none.
bool parseProxies(const QStringList &texts, QList<QNetworkProxy> *proxies, QString *error = nullptr);
// The proxy as text, without its password.
QString proxyText(const QNetworkProxy &proxy);

// The options FetchPage and the scan use unless they are given others.
FetchOptions defaultFetchOptions();
void setDefaultFetchOptions(const FetchOptions &options);

// True for an absolute http or https URL with a host. Anything else is never requested.
bool isFetchableUrl(const QString &url, QUrl *parsed = nullptr);

// One GET of the URL as given: User-Agent "Mozilla" and no other header of the program's own (only the
// headers given, those of the engine's definition), redirects followed (never from https to http). secret:
// the headers hold a variable's value; the caller then decides on every redirect.
QNetworkRequest pageRequest(const QUrl &url, const FetchOptions &options,
                            const QList<QPair<QByteArray, QByteArray>> &headers, bool secret);

// One page download on a manager that the caller owns and has set to a direct connection. The body is kept as
// it arrives; finished() is emitted exactly once, always from the event loop (never inside start()), after
// which page() holds the bytes read, decoded as Latin-1: the whole body, the part read before the transfer
// failed, was cut or timed out, or nothing when no connection could be made. The HTTP status is not looked
// at. ${env:VANTORY_...} in the address and the headers is put in at the request; the outcome and every text
// of it show the placeholder, never the value. A variable that cannot be read leaves the request unmade
// (failure NotRequested with the reason in errorText).
class PageDownload : public QObject
{
    Q_OBJECT

public:
    // requestBody: what a POST sends (variables are put in at the request).
    PageDownload(QNetworkAccessManager *manager, QString url, const FetchOptions &options,
                 QObject *parent = nullptr, QString requestBody = QString());
    ~PageDownload() override;

    void start();
    // Ends the transfer now; finished() follows (possibly before abort() returns) with what was read.
    void abort();

    bool isFinished() const { return m_finished; }
    // How the request went: status, failure, bytes, time, final address. Complete once finished.
    const FetchOutcome &outcome() const { return m_outcome; }
    QString page() const { return QString::fromLatin1(m_body); }
    const QByteArray &body() const { return m_body; }
    // The answer's header lines, as they came (complete once finished).
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    qint64 bytesRead() const { return m_body.size(); }
    const QString &url() const { return m_url; }

signals:
    void finished();

private:
    void readAvailable();
    // Reads what has arrived, at most a chunk of it; true when more is waiting.
    bool readChunk();
    void finish();
    void deadline();
    // text with every variable's value that this request put in replaced by its placeholder.
    QString masked(QString text) const;
    // Sends the request (GET, or POST of m_requestBody) for url with m_sendHeaders.
    void send(const QUrl &url);
    // A redirect of a request that carries a secret: allowed within its origin; to another origin the
    // request is made again without the headers that hold variables; never from https to http.
    void redirected(const QUrl &target);

    QNetworkAccessManager *m_manager;
    QString m_url;
    FetchOptions m_options;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    QByteArray m_body;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QElapsedTimer m_clock;
    FetchOutcome m_outcome;
    bool m_started = false;
    bool m_finished = false;
    bool m_cut = false;         // the body reached its limit
    bool m_readQueued = false;  // a read of the rest of what arrived is on its way
    bool m_deadlineHit = false; // the total time-out ended the transfer
    bool m_callerAborted = false;
    bool m_insecureRedirect = false; // a redirect from https to http was refused
    QString m_problem;               // why the request was not made
    QString m_requestText;           // the POST's body as given
    QByteArray m_requestBody;        // as sent
    QUrl m_asked;                    // the address last asked (before a redirect that is being decided)
    QList<QPair<QByteArray, QByteArray>> m_sendHeaders;
    QList<QByteArray> m_secretHeaders;            // names of the headers that hold a variable's value
    QList<engines::Substitution> m_substitutions; // what was put in, to be masked in every text
};

} // namespace scan
