// The mail watcher's sessions on the current account: one at a time, each one asked while
// another runs waiting for its end, in the order asked. Failures to reach the server are
// written to the error log; a mail read whole is decoded away from the user interface's thread.
#pragma once

#include "mail/OperationsPop.h"

#include <QPointer>
#include <QSslCertificate>
#include <deque>
#include <functional>

// The current account from the settings (the password unscrambled); nothing, with the reason,
// when it has no host or its port is not a number from 1 to 65535.
std::optional<ComptePop> CompteCourant(QString* raison = nullptr);

class TMessagerie final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMessagerie)

public:
    // dossierJournal: where the error log lies.
    explicit TMessagerie(QString dossierJournal, QObject* parent = nullptr);
    ~TMessagerie() override;

    // Authorities trusted besides the system's (tests only).
    void ajouterAutorites(const QList<QSslCertificate>& autorites) { m_autorites += autorites; }

    // The count (nothing when the server could not be reached) and the header rows.
    using FinVerification =
        std::function<void(std::optional<qint64> nombre, const QList<EnteteMessage>& entetes)>;
    void verifier(FinVerification fin);
    // The mail (nothing when the server could not be reached or no longer has it).
    using FinLecture = std::function<void(std::optional<MessageLu> message, const QString& erreur)>;
    void lire(const EnteteMessage& entete, FinLecture fin);
    // The rows whose messages went; the error when nothing was deleted.
    using FinSuppression = std::function<void(const QList<EnteteMessage>& supprimes, const QString& erreur)>;
    void supprimer(const QList<EnteteMessage>& choisis, FinSuppression fin);

    // Loads the TLS library and its default settings once, ahead of any session (the mailbox
    // window calls it when it is made, at the program's start): the first check then does not
    // hold the user interface for the 12 ms or so that takes.
    void preparerChiffrement();

    bool occupee() const { return m_occupee; }
    // Stops: the running session is dropped (without QUIT), the waiting ones forgotten.
    void arreter();

signals:
    // A session began (the first of a run) or the last one ended.
    void occupation(bool occupee);

private:
    // Runs op on the current account once the running session has ended.
    void planifier(std::function<void(const ComptePop&)> lancer,
                   std::function<void(const QString&)> sansCompte);
    void suivante();
    void terminer(TOperationPop* op);
    void journal(const QString& operation, const QString& message);
    template <class Op> Op* preparer(Op* op);

    QString m_dossierJournal;
    QList<QSslCertificate> m_autorites;
    std::deque<std::pair<std::function<void(const ComptePop&)>, std::function<void(const QString&)>>>
        m_attente;
    QPointer<TOperationPop> m_courante;
    bool m_occupee = false;
    bool m_arretee = false;
    bool m_chiffrementPrepare = false;
};
