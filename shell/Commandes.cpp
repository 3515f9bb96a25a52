// The tray menu's commands that ask the user something or reach the whole network: the error
// log, the data export and import, the update, and the administrator's orders.
#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/Version.h"
#include "core/o_Fonctions.h"
#include "messaging/Trame.h"
#include "messaging/UChat.h"
#include "messaging/UForum.h"
#include "shell/U_Principale.h"
#include "shell/base/Boites.h"
#include "shell/base/Bureau.h"
#include "shell/base/ChoisirDossier.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/RapportErreur.h"
#include "shell/base/UUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSystemTrayIcon>
#include <QThread>

namespace {

constexpr char kCleBavardin[] = "\\Software\\Quidam\\Bavardin";

QString fichierAnomalies() {
    return DossierProgramme() + QStringLiteral("Anomalies.log");
}

} // namespace

std::optional<QString> TForm_Principale::demander(const QString& titre, const QString& invite,
                                                  const QString& defaut) {
    QInputDialog boite;
    boite.setObjectName(QStringLiteral("_BoiteSaisie"));
    boite.setWindowTitle(titre);
    boite.setLabelText(invite);
    boite.setTextValue(defaut);
    const bool ok = boite.exec() == QDialog::Accepted;
    // The box ran its own event loop: a quit or update order may have been handled inside it.
    if (m_arret)
        return std::nullopt;
    return ok ? boite.textValue() : defaut;
}

std::optional<QString> TForm_Principale::choisirFichier(bool enregistrer, const char* cleTitre,
                                                        const char* cleFiltre) {
    QFileDialog boite(nullptr, TexteDe(objectName(), QLatin1String(cleTitre)),
                      reglages::Repertoire_IMPORT_EXPORT.lire());
    boite.setObjectName(enregistrer ? QStringLiteral("_BoiteExport") : QStringLiteral("_BoiteImport"));
    boite.setAcceptMode(enregistrer ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    boite.setFileMode(enregistrer ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    boite.setDefaultSuffix(QStringLiteral("BAVARDINSAVE"));
    boite.setNameFilters(FiltresQt(TexteDe(objectName(), QLatin1String(cleFiltre))));
    const bool ok = boite.exec() == QDialog::Accepted && !boite.selectedFiles().isEmpty();
    if (m_arret || !ok)
        return std::nullopt;
    return boite.selectedFiles().constFirst();
}

void TForm_Principale::OuvrirForum() {
    if (ouverte(FenetreUnique::Forum) || !m_chat || m_arret)
        return;
    marquerOuverte(FenetreUnique::Forum, true);
    m_forum = new TForm_Forum(*this, m_chat->presence());
    m_forum->show();
}

void TForm_Principale::OuvrirAnomalies() {
    const QString f = fichierAnomalies();
    if (QFileInfo(f).isFile())
        m_bureau->Ouvrir(f);
}

void TForm_Principale::EffacerAnomalies() {
    QMessageBox question(QMessageBox::Warning, QStringLiteral("Bavardin"),
                         QStringLiteral("Cette action effacera tous les messages d'anomalies.\n"
                                        "Voulez-vous continuer ?"),
                         QMessageBox::Yes | QMessageBox::No);
    question.setObjectName(QStringLiteral("_BoiteEffacerAnomalies"));
    const bool oui = question.exec() == QMessageBox::Yes;
    if (m_arret || !oui)
        return;
    SansInterruption([] { ecrireFichierAtomique(fichierAnomalies(), QByteArray()); });
}

void TForm_Principale::Exporter() {
    const std::optional<QString> f = choisirFichier(true, "stFiltreExportTitre", "stFiltreExport");
    if (!f)
        return;
    SansInterruption([&] {
        Contexte().ExporterCle(Racine::CurrentUser, QLatin1String(kCleBavardin), *f);
        reglages::Repertoire_IMPORT_EXPORT.ecrire(AvecBarreFichier(QFileInfo(*f).absolutePath()));
    });
}

void TForm_Principale::Importer() {
    const std::optional<QString> f = choisirFichier(false, "stFiltreImportTitre", "stFiltreImport");
    if (!f)
        return;
    try {
        Contexte().RemplacerCle(QLatin1String(kCleBavardin), *f);
    } catch (const EEntreeSortie& e) {
        // Nothing was changed: the settings in force stay as they were.
        BoiteNonModale(nullptr, QMessageBox::Critical, e.message(), QStringLiteral("_BoiteImportRefuse"));
        return;
    }
    SansInterruption(
        [&] { reglages::Repertoire_IMPORT_EXPORT.ecrire(AvecBarreFichier(QFileInfo(*f).absolutePath())); });
}

void TForm_Principale::MiseAJourManuelle() {
    PosterMessage(this, WM_ORDRE_MAJ);
}

void TForm_Principale::lancerMiseAJour() {
    m_bureau->Ouvrir(AvecBarreFichier(QCoreApplication::applicationDirPath()) +
                     QStringLiteral("BavardinMAJ"));
}

bool TForm_Principale::miseAJourAuDemarrage() {
    if (!reglages::CheckBox_MAJ.lire())
        return false;
    const QString dossier = reglages::Edit_RepertoireMAJ.lire();
    if (!QFileInfo(FichierMiseAJour(dossier)).isFile())
        return false;
    const QString copie = VersionMiseAJour(dossier);
    // The updater refused that very copy before: handing over again would only loop.
    if (copie == VersionProgramme() || copie == reglages::MiseAJourRefusee.lire())
        return false;
    lancerMiseAJour();
    return true;
}

void TForm_Principale::OrdreMiseAJour() {
    // One shutdown, one updater: a later update or quit order finds the stop under way.
    if (m_arret)
        return;
    m_arret = true;
    // Not every machine of the network at the same instant on the update folder.
    QThread::msleep(QRandomGenerator::global()->bounded(2000));
    ArreterServices(true);
    lancerMiseAJour();
    m_tray->hide();
    QCoreApplication::quit();
}

void TForm_Principale::MessageAnonyme() {
    if (!m_chat)
        return;
    const auto machine =
        demander(QStringLiteral("Quelle machine ?"), QStringLiteral("De quelle machine ecrivez vous ?"),
                 QStringLiteral("Big Brother"));
    if (!machine)
        return;
    const auto qui = demander(QStringLiteral("Qui ?"), QStringLiteral("Qui voulez-vous être ?"),
                              QStringLiteral("Anonyme"));
    if (!qui)
        return;
    const QDateTime quand = QDateTime::currentDateTime();
    const auto texte =
        demander(QStringLiteral("Message ?"), QStringLiteral("Quel est votre message ?"), QString());
    if (!texte)
        return;
    const auto cible =
        demander(QStringLiteral("Vers Qui ?"), QStringLiteral("A qui voulez-vous le faire parvenir ?"),
                 QStringLiteral("pc-"));
    if (!cible)
        return;
    m_chat->EnvoyerTexte(*cible, TexteMessageAnonyme(*machine, *qui, *texte, quand));
}

void TForm_Principale::SauverCaptions() {
    const auto f = demander(QStringLiteral("Destination"), QStringLiteral("Dans quel fichier ?"),
                            QDir::homePath() + QStringLiteral("/Quidam.txt"));
    if (f)
        SansInterruption([&] { Traduction().SauverCaptions(*f); });
}

void TForm_Principale::VirerQuelquun() {
    const auto nom = demander(QStringLiteral("Nom de la machine"),
                              QStringLiteral("Entrez le nom de la machine"), QStringLiteral("PC-"));
    if (nom && m_chat)
        m_chat->presence().DiffuserQuitter(*nom);
}

void TForm_Principale::ForcerMiseAJour() {
    // Every machine hears it, this one included, and restarts through its updater.
    if (m_chat && !m_arret)
        m_chat->DiffuserOrdre(QStringLiteral("MAJAUTO"));
}
