#include "mail/ClientPop.h"

#include <QElapsedTimer>
#include <QSslConfiguration>

namespace {

bool aLaCapacite(const QList<QByteArray>& capacites, QByteArrayView nom) {
    return std::any_of(capacites.begin(), capacites.end(), [&](const QByteArray& c) {
        return c.split(' ').constFirst().compare(nom, Qt::CaseInsensitive) == 0;
    });
}

// One command per line: a line break or NUL inside would make the server read two.
bool ligneSure(QByteArrayView ligne) {
    return !ligne.contains('\r') && !ligne.contains('\n') && !ligne.contains('\0');
}

QString texteServeur(const QByteArray& statut) {
    // Capped: this text goes to the log.
    return QString::fromUtf8(statut.left(200)).simplified();
}

} // namespace

TSessionPop::TSessionPop(ComptePop compte, QObject* parent) : QObject(parent), m_compte(std::move(compte)) {
    m_minuterie.setSingleShot(true);
    connect(&m_minuterie, &QTimer::timeout, this, [this] {
        echouer(QStringLiteral("le serveur %1 ne répond pas (délai dépassé)").arg(m_compte.hote));
    });
}

TSessionPop::~TSessionPop() {
    if (m_socket)
        m_socket->abort();
}

QString TSessionPop::texteErreur(QAbstractSocket::SocketError e) const {
    const QString& h = m_compte.hote;
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("le serveur %1 refuse la connexion sur le port %2").arg(h).arg(m_compte.port);
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("le serveur %1 a fermé la connexion").arg(h);
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("le serveur %1 est introuvable").arg(h);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("le serveur %1 ne répond pas (délai dépassé)").arg(h);
    case QAbstractSocket::SslHandshakeFailedError: {
        // Qt's own words name the certificate's fault precisely.
        const QList<QSslError> erreurs = m_socket->sslHandshakeErrors();
        return QStringLiteral("connexion chiffrée avec %1 refusée : %2")
            .arg(h, erreurs.isEmpty() ? m_socket->errorString() : erreurs.constFirst().errorString());
    }
    default:
        return QStringLiteral("erreur de connexion avec %1 : %2").arg(h, m_socket->errorString());
    }
}

void TSessionPop::armer(int ms) {
    m_minuterie.start(ms);
}

void TSessionPop::ouvrir() {
    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!m_autorites.isEmpty())
        conf.addCaCertificates(m_autorites);
    m_socket->setSslConfiguration(conf);
    m_socket->setPeerVerifyName(m_compte.hote);
    connect(m_socket.get(), &QSslSocket::readyRead, this, &TSessionPop::lire);
    connect(m_socket.get(), &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (m_etape == Etape::Quitte && e == QAbstractSocket::RemoteHostClosedError)
            return;
        echouer(texteErreur(e));
    });
    connect(m_socket.get(), &QSslSocket::disconnected, this, [this] {
        // A server may close at once after QUIT, before its answer is read: the session is over.
        if (m_etape == Etape::Quitte)
            return terminer();
        echouer(QStringLiteral("le serveur %1 a fermé la connexion").arg(m_compte.hote));
    });
    m_etape = Etape::Connexion;
    armer(m_delaiConnexion);
    // Port 995 speaks TLS from the first byte; elsewhere STLS is asked for when offered.
    connect(m_socket.get(), &QSslSocket::encrypted, this, [this] { m_chiffree = true; });
    if (m_compte.tlsImmediat.value_or(m_compte.port == 995)) {
        connect(m_socket.get(), &QSslSocket::encrypted, this, &TSessionPop::connecte);
        m_socket->connectToHostEncrypted(m_compte.hote, m_compte.port);
    } else {
        connect(m_socket.get(), &QSslSocket::connected, this, &TSessionPop::connecte);
        connect(m_socket.get(), &QSslSocket::encrypted, this, [this] {
            if (m_etape != Etape::Chiffrement)
                return;
            m_etape = Etape::Capacites;
            envoyerInterne("CAPA", true, [this](const ReponsePop& r) {
                m_capacites = r.ok ? LignesBloc(r.donnees) : QList<QByteArray>();
                apresCapacites();
            });
        });
        m_socket->connectToHost(m_compte.hote, m_compte.port);
    }
}

void TSessionPop::connecte() {
    if (m_etape != Etape::Connexion)
        return;
    m_etape = Etape::Accueil;
    // The greeting answers no command.
    armer(m_delaiReponse);
    attendreInterne(false, [this](const ReponsePop& r) {
        if (!r.ok)
            return echouer(QStringLiteral("le serveur %1 refuse la connexion : %2")
                               .arg(m_compte.hote, texteServeur(r.statut)));
        m_etape = Etape::Capacites;
        envoyerInterne("CAPA", true, [this](const ReponsePop& c) {
            // A server without CAPA answers -ERR: no extension.
            m_capacites = c.ok ? LignesBloc(c.donnees) : QList<QByteArray>();
            apresCapacites();
        });
    });
}

void TSessionPop::apresCapacites() {
    if (!chiffree() && !m_stlsFaite && aLaCapacite(m_capacites, "STLS")) {
        m_etape = Etape::Stls;
        envoyerInterne("STLS", false, [this](const ReponsePop& r) {
            // Offered then refused: no fall back to a clear log-on.
            if (!r.ok)
                return echouer(QStringLiteral("le serveur %1 refuse STLS : %2")
                                   .arg(m_compte.hote, texteServeur(r.statut)));
            m_stlsFaite = true;
            m_etape = Etape::Chiffrement;
            armer(m_delaiConnexion);
            m_socket->startClientEncryption();
        });
        return;
    }
    authentifier();
}

void TSessionPop::authentifier() {
    if (!ligneSure(m_compte.identifiant.toUtf8()) || !ligneSure(m_compte.motDePasse.toUtf8()))
        return echouer(
            QStringLiteral("l'identifiant ou le mot de passe du compte contient un saut de ligne ou un "
                           "caractère nul : rien n'est envoyé"));
    m_pipeline = aLaCapacite(m_capacites, "PIPELINING");
    m_etape = Etape::Utilisateur;
    const QByteArray user = "USER " + m_compte.identifiant.toUtf8();
    envoyerInterne(user, false, [this](const ReponsePop& r) {
        if (!r.ok)
            return echouer(QStringLiteral("identification refusée par %1 : %2")
                               .arg(m_compte.hote, texteServeur(r.statut)));
        envoyerInterne("PASS " + m_compte.motDePasse.toUtf8(), false, [this](const ReponsePop& p) {
            if (!p.ok)
                return echouer(QStringLiteral("identification refusée par %1 : %2")
                                   .arg(m_compte.hote, texteServeur(p.statut)));
            m_etape = Etape::Ouverte;
            emit ouverte();
            envoyerSuivants();
        });
    });
}

void TSessionPop::commande(const QByteArray& ligne, bool bloc, Rappel rappel) {
    if (m_echoue)
        return;
    if (!ligneSure(ligne))
        return echouer(
            QStringLiteral("commande refusée : elle contient un saut de ligne ou un caractère nul"));
    m_file.push_back({ligne, bloc, std::move(rappel)});
    if (m_etape == Etape::Ouverte)
        envoyerSuivants();
}

void TSessionPop::envoyerSuivants() {
    if (m_etape != Etape::Ouverte || m_echoue)
        return;
    // The commands go out in one write; without pipelining, one at a time.
    QByteArray lot;
    while (m_envoyes < qsizetype(m_file.size())) {
        if (!m_pipeline && m_lecteur.enAttente() > 0)
            break;
        const Envoi& e = m_file[std::size_t(m_envoyes++)];
        m_lecteur.attendre(e.bloc);
        lot += e.ligne + "\r\n";
        if (e.ligne == "QUIT") {
            m_etape = Etape::Quitte;
            break;
        }
    }
    if (!lot.isEmpty()) {
        m_socket->write(lot);
        armer(m_delaiReponse);
    }
}

void TSessionPop::attendreInterne(bool bloc, Rappel rappel) {
    // Before any command of the caller's that is still waiting to go.
    m_lecteur.attendre(bloc);
    m_file.insert(m_file.begin() + m_envoyes, Envoi{{}, bloc, std::move(rappel)});
    ++m_envoyes;
}

void TSessionPop::envoyerInterne(const QByteArray& ligne, bool bloc, Rappel rappel) {
    attendreInterne(bloc, std::move(rappel));
    m_socket->write(ligne + "\r\n");
    armer(m_delaiReponse);
}

void TSessionPop::lire() {
    if (!m_socket || m_echoue)
        return;
    if (!m_lecteur.ajouter(m_socket->readAll()))
        return echouer(QStringLiteral("%1 : %2").arg(m_compte.hote, m_lecteur.erreur()));
    // A slice already waits its turn: one turn of the event loop runs one slice, not two.
    if (!m_suitePrevue)
        traiterPretes();
}

void TSessionPop::suite() {
    m_suitePrevue = false;
    if (m_socket && !m_echoue)
        traiterPretes();
}

void TSessionPop::traiterPretes() {
    // Replies that came together are handed on a few milliseconds per turn of the event loop, so
    // that the user interface keeps turning while a thousand headers arrive in one burst. The
    // budget is the turn's, not the call's: over TLS one socket event calls lire() once per
    // decrypted record.
    if (!m_tourOuvert) {
        m_tourOuvert = true;
        m_tour.start();
        QTimer::singleShot(0, this, [this] { m_tourOuvert = false; });
    }
    while (m_lecteur.pretes() > 0) {
        if (m_tour.elapsed() >= kBudgetTourMs) {
            if (!m_suitePrevue) {
                m_suitePrevue = true;
                QTimer::singleShot(0, this, &TSessionPop::suite);
            }
            return;
        }
        traiter(*m_lecteur.suivante());
        if (m_echoue || !m_socket)
            return;
    }
    // Each arrival restarts the wait: a long message that keeps coming is not cut.
    if (m_lecteur.enAttente() > 0)
        armer(m_delaiReponse);
    else if (m_etape != Etape::Chiffrement)
        m_minuterie.stop();
}

void TSessionPop::traiter(const ReponsePop& r) {
    if (m_envoyes == 0)
        return echouer(QStringLiteral("%1 : réponse du serveur que rien n'a demandée").arg(m_compte.hote));
    Envoi e = std::move(m_file.front());
    m_file.pop_front();
    --m_envoyes;
    if (e.rappel)
        e.rappel(r);
    envoyerSuivants();
}

void TSessionPop::quitter() {
    if (m_echoue || !m_socket || m_etape == Etape::Fermee) {
        QTimer::singleShot(0, this, &TSessionPop::terminee);
        return;
    }
    commande("QUIT", false, [this](const ReponsePop&) {
        m_socket->disconnectFromHost();
        terminer();
    });
}

void TSessionPop::terminer() {
    if (m_termine)
        return;
    m_termine = true;
    m_minuterie.stop();
    emit terminee();
}

void TSessionPop::abandonner() {
    m_echoue = true;
    m_minuterie.stop();
    m_file.clear();
    m_envoyes = 0;
    if (m_socket)
        m_socket->abort();
    m_etape = Etape::Fermee;
    QTimer::singleShot(0, this, &TSessionPop::terminee);
}

void TSessionPop::echouer(const QString& message) {
    if (m_echoue)
        return;
    m_echoue = true;
    m_echecAuRevoir = m_etape == Etape::Quitte && m_file.size() == 1;
    m_minuterie.stop();
    m_file.clear();
    m_envoyes = 0;
    m_etape = Etape::Fermee;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit echec(message);
}
