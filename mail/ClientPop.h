// One POP3 session on the event loop, never blocking it: connection (POP3S on port 995, STLS
// when a server on another port offers it), greeting, capabilities, log-on, then the caller's
// commands in order (sent together when the server pipelines), then QUIT. Every wait has a
// time limit; a time-out, a refused log-on or a broken reply ends the session as a failure.
#pragma once

#include "mail/ReponsesPop.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

struct ComptePop {
    QString hote;
    quint16 port = 110;
    QString identifiant;
    QString motDePasse;
    // TLS from the first byte (POP3S): port 995 unless said otherwise.
    std::optional<bool> tlsImmediat;
};

class TSessionPop final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSessionPop)

public:
    using Rappel = std::function<void(const ReponsePop&)>;

    explicit TSessionPop(ComptePop compte, QObject* parent = nullptr);
    ~TSessionPop() override;

    // Certificates trusted besides the system's (a test's own authority).
    void ajouterAutorites(const QList<QSslCertificate>& autorites) { m_autorites += autorites; }
    void definirDelais(int connexionMs, int reponseMs) {
        m_delaiConnexion = connexionMs;
        m_delaiReponse = reponseMs;
    }

    // Connects and logs on: ouverte() or echec().
    void ouvrir();
    // A command of the open session; its reply goes to rappel, in the order of the calls.
    // A command holding a line break or NUL is refused (echec): it would be two commands.
    void commande(const QByteArray& ligne, bool bloc, Rappel rappel);
    // QUIT (which makes the deletions final), then terminee(); after a failure only terminee().
    void quitter();
    // Closes at once without QUIT: nothing marked for deletion is deleted.
    void abandonner();

    // The session ran encrypted (it stays so after its end).
    bool chiffree() const { return m_chiffree; }
    // The failure came when every answer but the one to QUIT had been read.
    bool echecAuRevoir() const { return m_echecAuRevoir; }
    bool pipeline() const { return m_pipeline; }
    const QList<QByteArray>& capacites() const { return m_capacites; }

signals:
    void ouverte();
    void echec(const QString& message);
    void terminee();

private:
    enum class Etape {
        Fermee,
        Connexion,
        Accueil,
        Capacites,
        Stls,
        Chiffrement,
        Utilisateur,
        Ouverte,
        Quitte
    };
    struct Envoi {
        QByteArray ligne;
        bool bloc;
        Rappel rappel;
    };

    void connecte();
    void lire();
    void suite();
    void traiterPretes();
    void traiter(const ReponsePop& r);
    void envoyerSuivants();
    // The session's own steps: an awaited reply, or a command and its reply, put before the
    // caller's commands that have not gone yet.
    void attendreInterne(bool bloc, Rappel rappel);
    void envoyerInterne(const QByteArray& ligne, bool bloc, Rappel rappel);
    void echouer(const QString& message);
    QString texteErreur(QAbstractSocket::SocketError e) const;
    void armer(int ms);
    void apresCapacites();
    void authentifier();
    void terminer();

    ComptePop m_compte;
    QList<QSslCertificate> m_autorites;
    int m_delaiConnexion = 10000;
    int m_delaiReponse = 30000;
    std::unique_ptr<QSslSocket> m_socket;
    QTimer m_minuterie;
    TLecteurReponsesPop m_lecteur;
    // The commands in order; the first m_envoyes have gone and await their replies.
    std::deque<Envoi> m_file;
    bool m_echecAuRevoir = false;
    qsizetype m_envoyes = 0;
    Etape m_etape = Etape::Fermee;
    QList<QByteArray> m_capacites;
    bool m_pipeline = false;
    bool m_stlsFaite = false;
    bool m_chiffree = false;
    bool m_termine = false;
    bool m_echoue = false;
    // A slice of waiting replies is queued on the event loop.
    bool m_suitePrevue = false;
    // The time spent on replies in this turn of the event loop.
    static constexpr int kBudgetTourMs = 3;
    QElapsedTimer m_tour;
    bool m_tourOuvert = false;
};
