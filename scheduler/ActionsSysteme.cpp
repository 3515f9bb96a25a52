#include "scheduler/ActionsSysteme.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kChemin = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// A cut at 255 characters may leave half of a surrogate pair.
QString sansDemiCaractere(QString t) {
    if (!t.isEmpty() && t.back().isHighSurrogate())
        t.chop(1);
    return t;
}

// Header values on one line: a line break would start a header of the text's choosing.
QString surUneLigne(const QString& t) {
    QString r = sansDemiCaractere(t);
    r.replace(QLatin1String("\r\n"), QLatin1String(" "));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

bool asciiImprimable(const QString& t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

} // namespace

bool ExecuterExtinction(IAlimentation& alimentation, quint8 typeExtinction) {
    switch (typeExtinction) {
    case 0:
    case 2:
        alimentation.Eteindre();
        return true;
    case 3:
        alimentation.Redemarrer();
        return true;
    case 1:
    case 4:
        alimentation.FermerSession();
        return true;
    default:
        return false;
    }
}

TAlimentationLogind::TAlimentationLogind(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {}

void TAlimentationLogind::appelerManager(const QString& methode, const QVariantList& arguments,
                                         std::function<void(const QDBusMessage&)> suite) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kChemin, kManager, methode);
    m.setArguments(arguments);
    auto* attente = new QDBusPendingCallWatcher(m_bus.asyncCall(m), this);
    connect(attente, &QDBusPendingCallWatcher::finished, this, [suite](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (suite)
            suite(w->reply());
    });
}

void TAlimentationLogind::Eteindre() {
    // Not interactive: no polkit question that nobody may be there to answer.
    appelerManager(QStringLiteral("PowerOff"), {false});
}

void TAlimentationLogind::Redemarrer() {
    appelerManager(QStringLiteral("Reboot"), {false});
}

void TAlimentationLogind::terminer(const QString& id) {
    appelerManager(QStringLiteral("TerminateSession"), {id});
}

void TAlimentationLogind::FermerSession() {
    appelerManager(QStringLiteral("GetSessionByPID"), {quint32(::getpid())}, [this](const QDBusMessage& r) {
        if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()) {
            // The session's id, as TerminateSession takes it.
            QDBusMessage m = QDBusMessage::createMethodCall(
                kService, qvariant_cast<QDBusObjectPath>(r.arguments().constFirst()).path(),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            m << kSession << QStringLiteral("Id");
            auto* attente = new QDBusPendingCallWatcher(m_bus.asyncCall(m), this);
            connect(attente, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage id = w->reply();
                if (id.type() == QDBusMessage::ReplyMessage && !id.arguments().isEmpty())
                    terminer(qvariant_cast<QDBusVariant>(id.arguments().constFirst()).variant().toString());
            });
            return;
        }
        // A process started outside the session (a user service) still belongs to the logon.
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (!id.isEmpty())
            terminer(id);
    });
}

TEnvoiCourrier::TEnvoiCourrier(QString programme, QObject* parent)
    : QObject(parent), m_programme(std::move(programme)) {}

TEnvoiCourrier::~TEnvoiCourrier() {
    for (QProcess* p : findChildren<QProcess*>())
        if (p->state() != QProcess::NotRunning)
            p->waitForFinished(3000);
}

bool TEnvoiCourrier::Disponible() const {
    const QFileInfo f(m_programme);
    return f.isFile() && f.isExecutable();
}

void TEnvoiCourrier::Envoyer(const TCourrier& courrier) {
    if (!Disponible())
        return;
    auto* p = new QProcess(this);
    p->setProgram(m_programme);
    p->setArguments({QStringLiteral("-t"), QStringLiteral("-oi")});
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    const QByteArray message = MessageCourrier(courrier);
    connect(p, &QProcess::started, p, [p, message] {
        p->write(message);
        p->closeWriteChannel();
    });
    connect(p, &QProcess::finished, p, &QObject::deleteLater);
    connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            p->deleteLater();
    });
    p->start();
}

QByteArray EnteteEncode(const QString& texte) {
    if (asciiImprimable(texte))
        return texte.toLatin1();
    // 45 bytes give 60 characters of base64: with "=?UTF-8?B?" and "?=", 72 per word.
    constexpr qsizetype kOctetsParMot = 45;
    QList<QByteArray> mots;
    QByteArray courant;
    for (const uint u : texte.toUcs4()) {
        const char32_t point = u;
        const QByteArray c = QString::fromUcs4(&point, 1).toUtf8();
        if (courant.size() + c.size() > kOctetsParMot) {
            mots << courant;
            courant.clear();
        }
        courant += c;
    }
    if (!courant.isEmpty())
        mots << courant;
    QByteArray r;
    for (const QByteArray& m : mots) {
        if (!r.isEmpty())
            r += "\n ";
        r += "=?UTF-8?B?" + m.toBase64() + "?=";
    }
    return r;
}

QByteArray MessageCourrier(const TCourrier& courrier) {
    QString texte = sansDemiCaractere(courrier.texte);
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texte.replace(u'\r', u'\n');
    if (!texte.isEmpty() && !texte.endsWith(u'\n'))
        texte += u'\n';
    QByteArray m;
    m += "To: " + surUneLigne(courrier.destinataire).toUtf8() + '\n';
    m += "Subject: " + EnteteEncode(surUneLigne(courrier.sujet)) + '\n';
    m += "MIME-Version: 1.0\n";
    m += "Content-Type: text/plain; charset=UTF-8\n";
    m += "Content-Transfer-Encoding: 8bit\n";
    m += '\n';
    m += texte.toUtf8();
    return m;
}

QStringList DecouperParametres(const QString& parametres) {
    QStringList r;
    QString courant;
    bool dansArgument = false;
    bool guillemets = false;
    const qsizetype n = parametres.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = parametres[i];
        if (!guillemets && (c == u' ' || c == u'\t')) {
            if (dansArgument)
                r << courant;
            courant.clear();
            dansArgument = false;
            continue;
        }
        dansArgument = true;
        if (c == u'\\') {
            qsizetype barres = 0;
            while (i < n && parametres[i] == u'\\') {
                ++barres;
                ++i;
            }
            if (i < n && parametres[i] == u'"') {
                courant += QString(barres / 2, u'\\');
                if (barres % 2 == 1)
                    courant += u'"';
                else
                    --i; // the quote groups: read again below
            } else {
                courant += QString(barres, u'\\');
                --i;
            }
            continue;
        }
        if (c == u'"') {
            if (guillemets && i + 1 < n && parametres[i + 1] == u'"') {
                courant += u'"';
                ++i;
            } else {
                guillemets = !guillemets;
            }
            continue;
        }
        courant += c;
    }
    if (dansArgument)
        r << courant;
    return r;
}

namespace {

bool adresse(const QString& fichier) {
    const QUrl url(fichier, QUrl::StrictMode);
    // "C:" or a bare name is no address.
    return url.isValid() && url.scheme().size() > 1 && !url.scheme().contains(u'/');
}

} // namespace

bool LancerFichier(const QString& fichier, const QString& parametres,
                   const std::function<bool(const QString&)>& ouvrirDocument) {
    const QFileInfo info(fichier);
    QString programme;
    if (info.isFile() && info.isExecutable())
        programme = info.absoluteFilePath();
    else if (!fichier.isEmpty() && !info.exists() && !fichier.contains(u'/'))
        programme = QStandardPaths::findExecutable(fichier);
    if (!programme.isEmpty())
        return QProcess::startDetached(programme, DecouperParametres(parametres));
    if (info.exists() || adresse(fichier))
        return ouvrirDocument && ouvrirDocument(info.exists() ? info.absoluteFilePath() : fichier);
    return false;
}

TReveilSysteme::TReveilSysteme(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {
    m_sommeil =
        m_bus.isConnected() && m_bus.connect(kService, kChemin, kManager, QStringLiteral("PrepareForSleep"),
                                             this, SLOT(prepareForSleep(bool)));
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0 && !armerHorloge()) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0) {
        m_notificateur = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notificateur, &QSocketNotifier::activated, this, &TReveilSysteme::horlogeLue);
    }
}

TReveilSysteme::~TReveilSysteme() {
    delete m_notificateur;
    if (m_fd >= 0)
        ::close(m_fd);
}

void TReveilSysteme::prepareForSleep(bool entree) {
    if (!entree)
        emit aRearmer();
}

bool TReveilSysteme::armerHorloge() {
    // A far expiry that only a change of the wall clock cancels early.
    itimerspec t{};
    t.it_value.tv_sec = ::time(nullptr) + 10LL * 365 * 86400;
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &t, nullptr) == 0;
}

void TReveilSysteme::horlogeLue() {
    quint64 expirations = 0;
    const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
    const bool changee = n < 0 && errno == ECANCELED;
    if (changee || n == sizeof expirations)
        armerHorloge();
    if (changee)
        emit aRearmer();
}
