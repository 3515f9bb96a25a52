#include "mail/OperationsPop.h"

#include <QHash>
#include <QLocale>

QString TexteTaille(qint64 octets) {
    QLocale langue;
    langue.setNumberOptions(QLocale::OmitGroupSeparator);
    if (octets <= 1024)
        return QString::number(octets) + QStringLiteral(" octets");
    if (octets >= 1048577)
        return langue.toString(double(octets) / 1048576.0, 'f', 2) + QStringLiteral(" Mo");
    return langue.toString(double(octets) / 1024.0, 'f', 2) + QStringLiteral(" Ko");
}

QString TexteDate(const std::optional<QDateTime>& date) {
    if (!date || !date->isValid())
        return {};
    const QLocale langue;
    return langue.toString(date->date(), QLocale::ShortFormat) + u' ' +
           langue.toString(date->time(), QLocale::LongFormat);
}

QString NomAffiche(const MessageLu& m) {
    return m.nomExpediteur.trimmed().isEmpty() ? m.adresseExpediteur : m.nomExpediteur;
}

QString TexteMails(qint64 n) {
    return QString::number(n) + (n == 1 ? QStringLiteral(" mail") : QStringLiteral(" mails"));
}

TOperationPop::TOperationPop(ComptePop compte, QObject* parent)
    : QObject(parent), m_session(std::move(compte), this) {}

void TOperationPop::lancer() {
    connect(&m_session, &TSessionPop::ouverte, this, [this] { ouverte(); });
    connect(&m_session, &TSessionPop::echec, this, [this](const QString& m) {
        // Everything was read and only the goodbye failed: a check or a read still stands.
        if (!m_fini && m_session.echecAuRevoir() && resultatAvantQuit()) {
            m_fini = true;
            emit deconnexionRatee(m);
            conclure();
            return;
        }
        echouer(m);
    });
    connect(&m_session, &TSessionPop::terminee, this, [this] {
        if (m_fini)
            return;
        m_fini = true;
        conclure();
    });
    m_session.ouvrir();
}

void TOperationPop::echouer(const QString& message) {
    if (m_fini)
        return;
    m_fini = true;
    m_session.abandonner();
    emit echec(message);
}

void TVerificationPop::ouverte() {
    m_session.commande("STAT", false, [this](const ReponsePop& r) {
        const auto compte = r.ok ? DeuxNombres(r.statut) : std::nullopt;
        if (!compte)
            return echouer(QStringLiteral("le serveur ne donne pas le nombre de messages : %1")
                               .arg(QString::fromUtf8(r.statut.left(200))));
        m_nombre = compte->first;
        // A count that no mailbox reaches is a broken server: its rows are not made.
        const qint64 n = std::min<qint64>(m_nombre, 100000);
        m_entetes.resize(n);
        for (qint64 i = 0; i < n; ++i) {
            m_entetes[i].numero = i + 1;
            m_entetes[i].taille = TexteTaille(-1);
        }
        m_session.commande("UIDL", true, [this](const ReponsePop& u) {
            if (!u.ok)
                return;
            for (const auto& [numero, uid] : LireUidl(u.donnees))
                if (numero >= 1 && numero <= m_entetes.size())
                    m_entetes[numero - 1].uid = uid;
        });
        // Failures of one header or one size leave its fields empty (size -1).
        for (qint64 i = 1; i <= n; ++i) {
            m_session.commande("TOP " + QByteArray::number(i) + " 0", true, [this, i](const ReponsePop& t) {
                if (!t.ok)
                    return;
                const MessageLu m = LireMessage(t.donnees);
                EnteteMessage& e = m_entetes[i - 1];
                e.expediteur = NomAffiche(m);
                e.sujet = m.sujet;
                e.date = TexteDate(m.date);
            });
            m_session.commande("LIST " + QByteArray::number(i), false, [this, i](const ReponsePop& l) {
                if (const auto taille = l.ok ? DeuxNombres(l.statut) : std::nullopt)
                    m_entetes[i - 1].taille = TexteTaille(taille->second);
            });
        }
        finir();
    });
}

TLecturePop::TLecturePop(ComptePop compte, EnteteMessage entete, QObject* parent)
    : TOperationPop(std::move(compte), parent), m_entete(std::move(entete)) {}

void TLecturePop::ouverte() {
    const auto lire = [this](qint64 numero) {
        m_session.commande("RETR " + QByteArray::number(numero), true, [this](const ReponsePop& r) {
            // A message the server will not give shows empty.
            m_brut = r.ok ? r.donnees : QByteArray();
        });
        finir();
    };
    if (m_entete.uid.isEmpty())
        return lire(m_entete.numero);
    m_session.commande("UIDL", true, [this, lire](const ReponsePop& u) {
        if (!u.ok)
            return lire(m_entete.numero);
        for (const auto& [numero, uid] : LireUidl(u.donnees))
            if (uid == m_entete.uid)
                return lire(numero);
        m_erreur = QStringLiteral("Ce message n'est plus sur le serveur.");
        finir();
    });
}

void TLecturePop::conclure() {
    if (m_brut)
        emit lu(*m_brut);
    else
        emit echec(m_erreur);
}

TSuppressionPop::TSuppressionPop(ComptePop compte, QList<EnteteMessage> choisis, QObject* parent)
    : TOperationPop(std::move(compte), parent), m_choisis(std::move(choisis)) {}

void TSuppressionPop::ouverte() {
    const auto parNumero = [this] {
        QList<std::pair<qint64, EnteteMessage>> cibles;
        for (const EnteteMessage& e : std::as_const(m_choisis))
            cibles.append({e.numero, e});
        return cibles;
    };
    const bool avecIds = std::all_of(m_choisis.begin(), m_choisis.end(),
                                     [](const EnteteMessage& e) { return !e.uid.isEmpty(); });
    if (!avecIds)
        return supprimer(parNumero());
    m_session.commande("UIDL", true, [this, parNumero](const ReponsePop& u) {
        if (!u.ok)
            return supprimer(parNumero());
        QHash<QByteArray, qint64> numeros;
        for (const auto& [numero, uid] : LireUidl(u.donnees))
            numeros.insert(uid, numero);
        QList<std::pair<qint64, EnteteMessage>> cibles;
        for (const EnteteMessage& e : std::as_const(m_choisis))
            if (const auto it = numeros.constFind(e.uid); it != numeros.cend())
                cibles.append({*it, e});
        supprimer(cibles);
    });
}

void TSuppressionPop::supprimer(const QList<std::pair<qint64, EnteteMessage>>& cibles) {
    QList<std::pair<qint64, EnteteMessage>> ordre = cibles;
    std::sort(ordre.begin(), ordre.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ordre.isEmpty())
        return finir();
    // QUIT makes the deletions final: it goes only once every DELE was accepted, never in the
    // same pipeline, so that one refusal leaves the mailbox as it was.
    m_restants = ordre.size();
    for (const auto& [numero, entete] : ordre)
        m_session.commande("DELE " + QByteArray::number(numero), false,
                           [this, numero = numero, entete = entete](const ReponsePop& r) {
                               if (!r.ok)
                                   return echouer(
                                       QStringLiteral("le serveur refuse de supprimer le message %1 (%2) : "
                                                      "rien n'a été supprimé")
                                           .arg(numero)
                                           .arg(QString::fromUtf8(r.statut.left(200))));
                               m_supprimes << entete;
                               if (--m_restants == 0)
                                   finir();
                           });
}
