#include "gui/dialogs/UpdatesPage.h"

#include "core/ini/UserSettings.h"
#include "core/scan/PageDownload.h"
#include "core/webgraph/ReleaseCatalog.h"
#include "core/webgraph/ReleaseStore.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// "KEY: proxy proxy" lines as key -> proxies.
QList<std::pair<QString, QString>> engineLines(const QString &text)
{
    QList<std::pair<QString, QString>> lines;
    for (const QString &line : text.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (line.trimmed().isEmpty())
            continue;
        lines.append({line.left(colon).trimmed(), colon < 0 ? QString() : line.mid(colon + 1).trimmed()});
    }
    return lines;
}

QString proxyProblem(const QString &list)
{
    QList<QNetworkProxy> proxies;
    QString why;
    return scan::parseProxies({list}, &proxies, &why) ? QString() : why;
}

} // namespace

UpdatesPage::UpdatesPage(QWidget *parent)
    : QWidget(parent), m_drop(new QSpinBox), m_failures(new QSpinBox), m_proxies(new QLineEdit),
      m_engineProxies(new QPlainTextEdit), m_graphSource(new QLineEdit)
{
    setObjectName(QStringLiteral("pageUpdates"));
    m_drop->setObjectName(QStringLiteral("spnAlertDrop"));
    m_drop->setRange(0, 100);
    m_drop->setSuffix(QStringLiteral(" %"));
    m_drop->setSpecialValueText(QStringLiteral("no alert"));
    m_failures->setObjectName(QStringLiteral("spnAlertFailures"));
    m_failures->setRange(1, 1000);
    m_proxies->setObjectName(QStringLiteral("txtProxies"));
    m_proxies->setPlaceholderText(QStringLiteral("http://host:port socks5://user:password@host:port"));
    m_engineProxies->setObjectName(QStringLiteral("txtEngineProxies"));
    m_engineProxies->setTabChangesFocus(true);
    m_graphSource->setObjectName(QStringLiteral("txtGraphSource"));
    m_graphSource->setPlaceholderText(QString::fromLatin1(webgraph::DefaultSource));
    m_graphSource->setToolTip(
        QStringLiteral("An http or https address, or a folder with the same layout; empty "
                       "for the published releases"));

    auto *alerts = new QGroupBox(QStringLiteral("Alerts after an update"));
    auto *alertForm = new QFormLayout(alerts);
    alertForm->addRow(QStringLiteral("A drop since the previous save of at least:"), m_drop);
    alertForm->addRow(QStringLiteral("An engine without a count in updates in a row:"), m_failures);
    auto *proxies = new QGroupBox(QStringLiteral("Proxies"));
    auto *proxyLayout = new QVBoxLayout(proxies);
    auto *allLabel = new QLabel(QStringLiteral("For all engines, used in turn (separated by blanks):"));
    proxyLayout->addWidget(allLabel);
    proxyLayout->addWidget(m_proxies);
    auto *ownLabel = new QLabel(QStringLiteral("An engine's own, one line each as \"Key: proxies\" (replaces "
                                               "the proxies for all engines):"));
    ownLabel->setWordWrap(true);
    proxyLayout->addWidget(ownLabel);
    proxyLayout->addWidget(m_engineProxies, 1);
    auto *graph = new QGroupBox(QStringLiteral("Web graph"));
    auto *graphForm = new QFormLayout(graph);
    graphForm->addRow(QStringLiteral("Releases are read from:"), m_graphSource);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(alerts);
    layout->addWidget(proxies, 1);
    layout->addWidget(graph);
}

void UpdatesPage::load(const QStringList &engineKeys)
{
    m_keys = engineKeys;
    m_drop->setValue(UserSettings::alertDropPercent());
    m_failures->setValue(UserSettings::alertFailures());
    m_proxies->setText(UserSettings::value(UserSettings::Proxies));
    QStringList lines;
    for (const QString &key : engineKeys)
        lines.append(key + QStringLiteral(": ") + UserSettings::proxiesFor(key));
    m_engineProxies->setPlainText(lines.join(u'\n'));
    m_graphSource->setText(UserSettings::value(UserSettings::GraphSource));
}

QString UpdatesPage::problem() const
{
    if (const QString why = webgraph::sourceProblem(m_graphSource->text()); !why.isEmpty())
        return why;
    if (const QString why = proxyProblem(m_proxies->text()); !why.isEmpty())
        return why;
    for (const auto &[key, list] : engineLines(m_engineProxies->toPlainText())) {
        if (!m_keys.contains(key, Qt::CaseInsensitive))
            return QStringLiteral("No engine has the key \"%1\" (lines are \"Key: proxies\").").arg(key);
        if (const QString why = proxyProblem(list); !why.isEmpty())
            return key + QStringLiteral(": ") + why;
    }
    return QString();
}

bool UpdatesPage::save() const
{
    bool ok = UserSettings::setValue(UserSettings::AlertDrop, QString::number(m_drop->value()));
    ok = UserSettings::setValue(UserSettings::AlertFailures, QString::number(m_failures->value())) && ok;
    ok = UserSettings::setValue(UserSettings::Proxies, m_proxies->text().simplified()) && ok;
    ok = UserSettings::setValue(UserSettings::GraphSource, m_graphSource->text().trimmed()) && ok;
    for (const QString &key : m_keys)
        ok = UserSettings::setProxiesFor(key, QString()) && ok;
    for (const auto &[key, list] : engineLines(m_engineProxies->toPlainText()))
        ok = UserSettings::setProxiesFor(key, list.simplified()) && ok;
    return ok;
}
