// The replies of a POP3 server, read from the bytes as they come: a status line "+OK ..." or
// "-ERR ...", followed for the commands that have one by a multi-line block ended by a line
// holding one dot, whose lines that begin with a dot carry one more. Replies are matched in
// order to the commands sent (several may be on the way when the server pipelines).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>
#include <optional>

struct ReponsePop {
    bool ok = false;
    QByteArray statut;  // the status line after "+OK" or "-ERR", without its line end
    QByteArray donnees; // a multi-line block, unstuffed, each line ended by CR LF
};

class TLecteurReponsesPop final {
public:
    // A status line is short (RFC 2449 allows 512 bytes; servers write longer texts); a block's
    // line is long only in broken mail; a block is capped so that a server cannot fill memory.
    static constexpr qsizetype kLigneStatutMax = 4096;
    static constexpr qsizetype kLigneDonneesMax = 1 << 20;
    static constexpr qsizetype kDonneesMax = qsizetype(256) << 20;

    // The next reply to come belongs to a command with (true) or without a block after "+OK".
    void attendre(bool bloc) { m_attendues.push_back(bloc); }
    qsizetype enAttente() const { return qsizetype(m_attendues.size()) + (m_courante ? 1 : 0); }
    // Reads what arrived; false (with erreur()) once the server broke the protocol.
    bool ajouter(QByteArrayView octets);
    std::optional<ReponsePop> suivante();
    // Replies read whole and not yet taken.
    qsizetype pretes() const { return qsizetype(m_pretes.size()); }
    const QString& erreur() const { return m_erreur; }

private:
    bool traiterLigne(QByteArrayView ligne);
    bool echec(const QString& message);

    std::deque<bool> m_attendues;
    std::deque<ReponsePop> m_pretes;
    std::optional<ReponsePop> m_courante; // a reply whose block is still coming
    QByteArray m_reste;                   // the start of a line not yet ended
    QString m_erreur;
};

// "+OK 3 1200" (STAT, LIST n): the two numbers; nothing when the text is not so.
std::optional<std::pair<qint64, qint64>> DeuxNombres(QByteArrayView statut);
// The lines of a block without their line ends.
QList<QByteArray> LignesBloc(const QByteArray& donnees);
// A UIDL block: message number -> unique id (RFC 1939: 1 to 70 printable characters).
QList<std::pair<qint64, QByteArray>> LireUidl(const QByteArray& donnees);
