// One Bavardin per logon: a lock file in the user's runtime folder, and a local socket through
// which a second start asks the running one to come forward and tests read the program's state.
// The socket speaks lines: each request line gets its answer lines, then "ok" or
// "erreur<TAB>text". Only the same user can reach it.
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

class JustOne final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JustOne)

public:
    enum class Resultat { Premiere, Autre, Refus };
    // Answers one request line (without its end) with the whole answer, final line included.
    using Repondeur = std::function<QByteArray(const QByteArray& ligne)>;

    // nom: the executable's name in capitals ("BAVARDIN").
    explicit JustOne(const QString& nom, QObject* parent = nullptr);
    ~JustOne() override;

    // Premiere when this process is the only one; Autre when another runs (and was told);
    // Refus when no private runtime folder could be had (see erreur()).
    Resultat premiereInstance();
    QString erreur() const { return m_erreur; }

    void definirRepondeur(Repondeur repondeur) { m_repondeur = std::move(repondeur); }

signals:
    void premierPlanDemande();

private:
    void servir(QLocalSocket* s);

    QString m_nom;
    QString m_erreur;
    std::unique_ptr<QLockFile> m_verrou;
    QLocalServer* m_serveur = nullptr;
    Repondeur m_repondeur;
};
