#include "updater/MiseAJour.h"

#include "core/Erreurs.h"
#include "core/Execution.h"
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "core/Version.h"
#include "core/o_Fonctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kPas{100};
constexpr qint64 kBloc = qint64(1) << 20;

// A descriptor closed on every path out.
class Descripteur final {
public:
    explicit Descripteur(int fd) : m_fd(fd) {}
    ~Descripteur() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString erreurSysteme() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A rename is on disk only once the folder that holds the name is.
bool synchroniserDossier(const QString& dossier) {
    const Descripteur d(::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return d.fd() >= 0 && ::fsync(d.fd()) == 0;
}

// Nobody holds the lock when this process can take it; it is let go at once.
bool verrouLibre(const QString& chemin) {
    QLockFile verrou(chemin);
    verrou.setStaleLockTime(0); // a dead owner frees it, never its age
    if (!verrou.tryLock(0))
        return false;
    verrou.unlock();
    return true;
}

// One run of the updater, from its own lock to the new start of the program.
class TMiseAJour final {
public:
    explicit TMiseAJour(const QString& dossierProgramme)
        : m_programme(QDir(dossierProgramme).filePath(QStringLiteral("Bavardin"))) {}

    int executer(std::chrono::milliseconds attente);

private:
    TContexte& contexte();
    void signaler(const QString& operation, const QString& message);
    void installer();
    int relancer();

    QString m_programme;
    std::unique_ptr<TContexte> m_contexte;
};

// Opened only when needed: an updater that leaves at once touches nothing, not even the store.
TContexte& TMiseAJour::contexte() {
    // Named after the program, not after this executable: the settings are Bavardin's own.
    if (!m_contexte)
        m_contexte = std::make_unique<TContexte>(QStringLiteral("Bavardin"));
    return *m_contexte;
}

void TMiseAJour::signaler(const QString& operation, const QString& message) {
    try {
        contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("BavardinMAJ"), operation, message);
    } catch (const EBavardin& e) {
        // Started detached, the updater has no one else to tell.
        std::fprintf(stderr, "BavardinMAJ : %s (%s)\n", message.toLocal8Bit().constData(),
                     e.message().toLocal8Bit().constData());
    }
}

int TMiseAJour::executer(std::chrono::milliseconds attente) {
    QString raison;
    const std::optional<QString> dossierExecution = DossierExecution(&raison);
    if (!dossierExecution) {
        signaler(
            QStringLiteral("Verrou"),
            QStringLiteral("Aucun dossier privé pour les verrous (%1) : mise à jour abandonnée").arg(raison));
        return kSortieSansDossier;
    }
    QLockFile seul(FichierVerrou(*dossierExecution, QStringLiteral("BAVARDINMAJ")));
    seul.setStaleLockTime(0);
    if (!seul.tryLock(0)) {
        if (seul.error() == QLockFile::LockFailedError)
            return kSortieNormale; // the updater at work will start the program itself
        signaler(QStringLiteral("Verrou"),
                 QStringLiteral("Impossible de prendre le verrou %1 : mise à jour abandonnée")
                     .arg(seul.fileName()));
        return kSortieSansDossier;
    }
    if (!attendreVerrouLibre(FichierVerrou(*dossierExecution, QStringLiteral("BAVARDIN")), attente)) {
        signaler(QStringLiteral("Attente"),
                 QStringLiteral("Bavardin ne s'est pas arrêté : mise à jour abandonnée"));
        return kSortieProgrammeActif;
    }
    installer();
    return relancer();
}

void TMiseAJour::installer() {
    try {
        const QString dossierMiseAJour = contexte().LireChaineInitiale(reglages::Edit_RepertoireMAJ.nom());
        if (const auto erreur = installerCopie(FichierMiseAJour(dossierMiseAJour), m_programme)) {
            signaler(QStringLiteral("Installation"), *erreur);
            // The program's start check hands over no more for this same copy.
            contexte().EcrireChaineInitiale(reglages::MiseAJourRefusee.nom(),
                                            VersionMiseAJour(dossierMiseAJour));
        } else {
            contexte().EcrireChaineInitiale(reglages::MiseAJourRefusee.nom(), QString());
        }
    } catch (const EBavardin& e) {
        // The store failed us: whatever program is in place gets started all the same.
        signaler(QStringLiteral("Installation"), e.message());
    }
}

int TMiseAJour::relancer() {
    QProcess programme;
    programme.setProgram(m_programme);
    if (programme.startDetached())
        return kSortieNormale;
    signaler(QStringLiteral("Lancement"),
             QStringLiteral("Impossible de lancer %1 : %2").arg(m_programme, programme.errorString()));
    return kSortieLancement;
}

} // namespace

bool attendreVerrouLibre(const QString& cheminVerrou, std::chrono::milliseconds delai) {
    using Horloge = std::chrono::steady_clock;
    const Horloge::time_point limite = Horloge::now() + delai;
    while (!verrouLibre(cheminVerrou)) {
        const Horloge::time_point maintenant = Horloge::now();
        if (maintenant >= limite)
            return false;
        std::this_thread::sleep_for(std::min<Horloge::duration>(kPas, limite - maintenant));
    }
    return true;
}

std::optional<QString> installerCopie(const QString& copie, const QString& cible) {
    const QString refus = QStringLiteral(" : elle n'est pas installée");
    QFile source(copie);
    if (!source.exists())
        return QStringLiteral("La copie de mise à jour %1 est introuvable").arg(copie) + refus;
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("La copie de mise à jour %1 est illisible (%2)")
                   .arg(copie, source.errorString()) +
               refus;

    // Beside the target, so that the rename stays within one file system; removed on every
    // failure by its owner.
    const QFileInfo infoCible(cible);
    const QString dossier = infoCible.absolutePath();
    QTemporaryFile temporaire(dossier + QStringLiteral("/.") + infoCible.fileName() +
                              QStringLiteral(".XXXXXX"));
    if (!temporaire.open())
        return QStringLiteral("Impossible de créer un fichier temporaire dans %1 (%2)")
                   .arg(dossier, temporaire.errorString()) +
               refus;
    QByteArray bloc(kBloc, Qt::Uninitialized);
    for (;;) {
        const qint64 lu = source.read(bloc.data(), bloc.size());
        if (lu < 0)
            return QStringLiteral("La copie de mise à jour %1 est illisible (%2)")
                       .arg(copie, source.errorString()) +
                   refus;
        if (lu == 0)
            break;
        if (temporaire.write(bloc.constData(), lu) != lu)
            return QStringLiteral("Impossible d'écrire %1 (%2)")
                       .arg(temporaire.fileName(), temporaire.errorString()) +
                   refus;
    }
    if (!temporaire.flush() || ::fchmod(temporaire.handle(), 0755) != 0 || ::fsync(temporaire.handle()) != 0)
        return QStringLiteral("Impossible d'écrire %1 (%2)").arg(temporaire.fileName(), erreurSysteme()) +
               refus;

    // Checked on the bytes about to go in place, not on a copy that may change meanwhile.
    if (!LireVersionFichier(temporaire.fileName()))
        return QStringLiteral("La copie de mise à jour %1 n'a pas d'enregistrement de version").arg(copie) +
               refus;

    if (::rename(QFile::encodeName(temporaire.fileName()).constData(),
                 QFile::encodeName(cible).constData()) != 0)
        return QStringLiteral("Impossible de remplacer %1 (%2)").arg(cible, erreurSysteme()) + refus;
    temporaire.setAutoRemove(false); // its name is now the program's
    // The new program is in place either way; an unsynced folder may at worst bring the old one
    // back after a crash, which is still a whole program.
    synchroniserDossier(dossier);
    return std::nullopt;
}

int ExecuterMiseAJour(const QString& dossierProgramme, std::chrono::milliseconds attente) {
    return TMiseAJour(dossierProgramme).executer(attente);
}
