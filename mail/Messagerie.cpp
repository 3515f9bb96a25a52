#include "mail/Messagerie.h"

#include "core/Cp1252.h"
#include "core/Erreurs.h"
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"

#include <QFutureWatcher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtConcurrent/QtConcurrentRun>

std::optional<ComptePop> CompteCourant(QString* raison) {
    namespace r = reglages;
    ComptePop c;
    c.hote = r::Edit_NomServeur.lire().trimmed();
    if (c.hote.isEmpty()) {
        if (raison)
            *raison = QStringLiteral("aucun compte de messagerie n'est choisi");
        return std::nullopt;
    }
    bool ok = false;
    const int port = r::Edit_PortServeur.lire().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        if (raison)
            *raison =
                QStringLiteral("le port « %1 » du compte n'est pas valable").arg(r::Edit_PortServeur.lire());
        return std::nullopt;
    }
    c.port = quint16(port);
    c.identifiant = r::Edit_NomUtilisateur.lire();
    c.motDePasse =
        cp1252::decode(Debrouiller(cp1252::encode(r::Edit_PasseUtilisateur.lire()), kCleMotsDePasse));
    return c;
}

TMessagerie::TMessagerie(QString dossierJournal, QObject* parent)
    : QObject(parent), m_dossierJournal(std::move(dossierJournal)) {}

TMessagerie::~TMessagerie() {
    arreter();
}

void TMessagerie::journal(const QString& operation, const QString& message) {
    try {
        // Server texts are capped where they are read; the whole line stays short.
        Contexte().EnregistrerAnomalie(m_dossierJournal, QStringLiteral("Messagerie POP"), operation,
                                       message.left(500));
    } catch (const EBavardin&) {
        // The log is a record: its failure must not stop the watcher.
    }
}

template <class Op> Op* TMessagerie::preparer(Op* op) {
    op->session().ajouterAutorites(m_autorites);
    m_courante = op;
    return op;
}

void TMessagerie::planifier(std::function<void(const ComptePop&)> lancer,
                            std::function<void(const QString&)> sansCompte) {
    if (m_arretee)
        return;
    m_attente.emplace_back(std::move(lancer), std::move(sansCompte));
    if (!m_courante)
        suivante();
}

void TMessagerie::suivante() {
    while (!m_courante && !m_attente.empty() && !m_arretee) {
        auto [lancer, sansCompte] = std::move(m_attente.front());
        m_attente.pop_front();
        QString raison;
        const std::optional<ComptePop> compte = CompteCourant(&raison);
        if (!compte) {
            sansCompte(raison);
            continue;
        }
        if (!m_occupee) {
            m_occupee = true;
            emit occupation(true);
        }
        lancer(*compte);
    }
    if (!m_courante && m_occupee) {
        m_occupee = false;
        emit occupation(false);
    }
}

void TMessagerie::terminer(TOperationPop* op) {
    op->deleteLater();
    if (m_courante == op)
        m_courante = nullptr;
    // The next session starts from the event loop, after the caller's handler has run.
    QMetaObject::invokeMethod(this, &TMessagerie::suivante, Qt::QueuedConnection);
}

void TMessagerie::verifier(FinVerification fin) {
    planifier(
        [this, fin](const ComptePop& compte) {
            auto* op = preparer(new TVerificationPop(compte, this));
            connect(op, &TVerificationPop::verifiee, this,
                    [this, op, fin](qint64 n, const QList<EnteteMessage>& e) {
                        // The rows and the notice get a turn of the event loop of their own,
                        // after the last reply's, and before the next session starts; not after
                        // the program stopped the watcher.
                        QMetaObject::invokeMethod(
                            this,
                            [this, fin, n, e] {
                                if (!m_arretee)
                                    fin(n, e);
                            },
                            Qt::QueuedConnection);
                        terminer(op);
                    });
            connect(op, &TVerificationPop::echec, this, [this, op, fin](const QString& m) {
                journal(QStringLiteral("POP.Connect"), m);
                terminer(op);
                fin(std::nullopt, {});
            });
            op->lancer();
        },
        [this, fin](const QString& raison) {
            journal(QStringLiteral("POP.Connect"), raison);
            fin(std::nullopt, {});
        });
}

void TMessagerie::lire(const EnteteMessage& entete, FinLecture fin) {
    planifier(
        [this, entete, fin](const ComptePop& compte) {
            auto* op = preparer(new TLecturePop(compte, entete, this));
            // The message was read whole: it is shown, and the failed goodbye is only logged.
            connect(op, &TLecturePop::deconnexionRatee, this,
                    [this](const QString& m) { journal(QStringLiteral("POP.disconnect"), m); });
            connect(op, &TLecturePop::lu, this, [this, op, fin](const QByteArray& brut) {
                terminer(op);
                // A large mail is decoded away from the user interface's thread.
                auto* suivi = new QFutureWatcher<MessageLu>(this);
                connect(suivi, &QFutureWatcher<MessageLu>::finished, this, [suivi, fin] {
                    suivi->deleteLater();
                    fin(suivi->result(), QString());
                });
                suivi->setFuture(QtConcurrent::run([brut] { return LireMessage(brut); }));
            });
            connect(op, &TLecturePop::echec, this, [this, op, fin](const QString& m) {
                journal(QStringLiteral("POP.Connect"), m);
                terminer(op);
                fin(std::nullopt, m);
            });
            op->lancer();
        },
        [this, fin](const QString& raison) {
            journal(QStringLiteral("POP.Connect"), raison);
            fin(std::nullopt, raison);
        });
}

void TMessagerie::supprimer(const QList<EnteteMessage>& choisis, FinSuppression fin) {
    planifier(
        [this, choisis, fin](const ComptePop& compte) {
            auto* op = preparer(new TSuppressionPop(compte, choisis, this));
            connect(op, &TSuppressionPop::supprimes, this, [this, op, fin](const QList<EnteteMessage>& e) {
                terminer(op);
                fin(e, QString());
            });
            connect(op, &TSuppressionPop::echec, this, [this, op, fin](const QString& m) {
                terminer(op);
                fin({}, m);
            });
            op->lancer();
        },
        [fin](const QString& raison) { fin({}, raison); });
}

void TMessagerie::preparerChiffrement() {
    if (m_chiffrementPrepare)
        return;
    m_chiffrementPrepare = true;
    // Here, not on a worker: a worker racing the first session's own set-up leaked OpenSSL objects.
    QSslSocket::supportsSsl();
    QSslConfiguration::defaultConfiguration();
}

void TMessagerie::arreter() {
    m_arretee = true;
    m_attente.clear();
    if (m_courante) {
        m_courante->disconnect(this);
        m_courante->session().abandonner();
        m_courante->deleteLater();
        m_courante = nullptr;
    }
    if (m_occupee) {
        m_occupee = false;
        emit occupation(false);
    }
}
