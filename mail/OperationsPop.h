// What the mail watcher asks of a mailbox, each one POP3 session: a check (the count and a
// header row per message), the reading of one message, and the deletion of chosen messages by
// their unique ids, so that messages another mail program removed meanwhile never shift the
// numbers onto the wrong ones.
#pragma once

#include "mail/ClientPop.h"
#include "mail/Mime.h"

#include <QList>
#include <QObject>
#include <QSet>

// One row of the header list.
struct EnteteMessage {
    qint64 numero = 0; // the message's number at the check
    QByteArray uid;    // its unique id, when the server gives them
    QString expediteur, sujet, taille, date;
    bool operator==(const EnteteMessage&) const = default;
};

// "1024 octets", "1,00 Ko", "2,00 Mo" (the decimal separator of the user's language).
QString TexteTaille(qint64 octets);
// The short date and the long time in the user's language; empty without a date.
QString TexteDate(const std::optional<QDateTime>& date);
// The sender's name when it is not blank, else the address.
QString NomAffiche(const MessageLu& m);
// The notification's text for n waiting messages: "1 mail", "3 mails".
QString TexteMails(qint64 n);

class TOperationPop : public QObject {
    Q_OBJECT
public:
    explicit TOperationPop(ComptePop compte, QObject* parent = nullptr);
    TSessionPop& session() { return m_session; }
    // Runs the operation; the end comes by finie() or echec(), once.
    void lancer();

signals:
    void echec(const QString& message);
    // The result came whole but QUIT failed; the result follows.
    void deconnexionRatee(const QString& message);

protected:
    // Whether the result is whole before QUIT is answered (not so for deletions, which only
    // QUIT makes final).
    virtual bool resultatAvantQuit() const { return true; }
    virtual void ouverte() = 0;
    // The session is over (QUIT answered): the operation says its result.
    virtual void conclure() = 0;
    void finir() { m_session.quitter(); }
    // Ends the operation at once, without QUIT: nothing marked for deletion is deleted.
    void echouer(const QString& message);

    TSessionPop m_session;

private:
    bool m_fini = false;
};

// A check: STAT, UIDL, then TOP n 0 and LIST n of each message.
class TVerificationPop final : public TOperationPop {
    Q_OBJECT
public:
    using TOperationPop::TOperationPop;

signals:
    void verifiee(qint64 nombre, const QList<EnteteMessage>& entetes);

private:
    void ouverte() override;
    void conclure() override { emit verifiee(m_nombre, m_entetes); }

    qint64 m_nombre = 0;
    QList<EnteteMessage> m_entetes;
};

// Reading one message: its whole text (RETR), after checking that the number still holds the
// message of that id.
class TLecturePop final : public TOperationPop {
    Q_OBJECT
public:
    TLecturePop(ComptePop compte, EnteteMessage entete, QObject* parent = nullptr);

signals:
    void lu(const QByteArray& brut);

private:
    void ouverte() override;
    void conclure() override;

    EnteteMessage m_entete;
    std::optional<QByteArray> m_brut;
    QString m_erreur;
};

// Deleting messages: by their ids when they have them (a message that has gone is skipped),
// else by their numbers; highest number first; a refused DELE ends the session without QUIT,
// so that nothing at all is deleted.
class TSuppressionPop final : public TOperationPop {
    Q_OBJECT
public:
    TSuppressionPop(ComptePop compte, QList<EnteteMessage> choisis, QObject* parent = nullptr);

signals:
    // The rows whose messages the server deleted.
    void supprimes(const QList<EnteteMessage>& entetes);

private:
    void ouverte() override;
    void conclure() override { emit supprimes(m_supprimes); }
    bool resultatAvantQuit() const override { return false; }
    void supprimer(const QList<std::pair<qint64, EnteteMessage>>& cibles);

    QList<EnteteMessage> m_choisis;
    QList<EnteteMessage> m_supprimes;
    qsizetype m_restants = 0;
};
