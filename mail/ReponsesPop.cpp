#include "mail/ReponsesPop.h"

bool TLecteurReponsesPop::echec(const QString& message) {
    m_erreur = message;
    m_reste.clear();
    return false;
}

bool TLecteurReponsesPop::ajouter(QByteArrayView octets) {
    if (!m_erreur.isEmpty())
        return false;
    qsizetype debut = 0;
    while (debut < octets.size()) {
        const qsizetype fin = octets.indexOf('\n', debut);
        if (fin < 0) {
            m_reste += octets.sliced(debut);
            const qsizetype max = m_courante ? kLigneDonneesMax : kLigneStatutMax;
            if (m_reste.size() > max)
                return echec(QStringLiteral("ligne trop longue dans la réponse du serveur"));
            return true;
        }
        QByteArrayView ligne = octets.sliced(debut, fin - debut);
        QByteArray jointe;
        if (!m_reste.isEmpty()) {
            jointe = m_reste + ligne.toByteArray();
            m_reste.clear();
            ligne = jointe;
        }
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        debut = fin + 1;
        if (!traiterLigne(ligne))
            return false;
    }
    return true;
}

bool TLecteurReponsesPop::traiterLigne(QByteArrayView ligne) {
    if (m_courante) {
        if (ligne.size() > kLigneDonneesMax)
            return echec(QStringLiteral("ligne trop longue dans la réponse du serveur"));
        if (ligne == ".") {
            m_pretes.push_back(std::move(*m_courante));
            m_courante.reset();
            return true;
        }
        if (ligne.startsWith('.'))
            ligne = ligne.sliced(1);
        if (m_courante->donnees.size() + ligne.size() + 2 > kDonneesMax)
            return echec(QStringLiteral("réponse du serveur trop volumineuse"));
        m_courante->donnees += ligne;
        m_courante->donnees += "\r\n";
        return true;
    }
    if (ligne.size() > kLigneStatutMax)
        return echec(QStringLiteral("ligne trop longue dans la réponse du serveur"));
    if (m_attendues.empty())
        return echec(QStringLiteral("réponse du serveur que rien n'a demandée"));
    const bool bloc = m_attendues.front();
    ReponsePop r;
    if (ligne.startsWith("+OK") && (ligne.size() == 3 || ligne[3] == ' '))
        r.ok = true;
    else if (!(ligne.startsWith("-ERR") && (ligne.size() == 4 || ligne[4] == ' ')))
        return echec(QStringLiteral("réponse du serveur illisible"));
    m_attendues.pop_front();
    r.statut = ligne.sliced(r.ok ? 3 : 4).trimmed().toByteArray();
    if (r.ok && bloc)
        m_courante = std::move(r);
    else
        m_pretes.push_back(std::move(r));
    return true;
}

std::optional<ReponsePop> TLecteurReponsesPop::suivante() {
    if (m_pretes.empty())
        return std::nullopt;
    ReponsePop r = std::move(m_pretes.front());
    m_pretes.pop_front();
    return r;
}

namespace {

std::optional<qint64> nombre(QByteArrayView t) {
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    qint64 n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::optional<std::pair<qint64, qint64>> DeuxNombres(QByteArrayView statut) {
    const QList<QByteArray> champs = statut.toByteArray().simplified().split(' ');
    if (champs.size() < 2)
        return std::nullopt;
    const std::optional<qint64> a = nombre(champs[0]), b = nombre(champs[1]);
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

QList<QByteArray> LignesBloc(const QByteArray& donnees) {
    QList<QByteArray> lignes = donnees.split('\n');
    if (!lignes.isEmpty() && lignes.constLast().isEmpty())
        lignes.removeLast();
    for (QByteArray& l : lignes)
        if (l.endsWith('\r'))
            l.chop(1);
    return lignes;
}

QList<std::pair<qint64, QByteArray>> LireUidl(const QByteArray& donnees) {
    QList<std::pair<qint64, QByteArray>> r;
    for (const QByteArray& l : LignesBloc(donnees)) {
        const QList<QByteArray> champs = l.simplified().split(' ');
        if (champs.size() < 2)
            continue;
        const std::optional<qint64> n = nombre(champs[0]);
        const QByteArray& uid = champs[1];
        const bool imprimable =
            std::all_of(uid.begin(), uid.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
        if (n && uid.size() <= 70 && imprimable)
            r.append({*n, uid});
    }
    return r;
}
