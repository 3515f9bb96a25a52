#include "preferences/Preferences.h"

#include "core/Cp1252.h"
#include "core/Erreurs.h"
#include "core/Reglages.h"
#include "core/o_Fonctions.h"
#include "shell/base/UUtils.h"

namespace r = reglages;

int MinutesMessagerie(const QString& texte) {
    bool ok = false;
    const qlonglong n = texte.trimmed().toLongLong(&ok);
    if (!ok)
        return 1;
    return static_cast<int>(std::clamp<qlonglong>(n, 1, 500));
}

std::optional<QString> PortMessagerie(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return QStringLiteral("110");
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 1 || n > 65535)
        return std::nullopt;
    return QString::number(n);
}

std::optional<int> IndexPersonnage(const QString& choix, int nombre) {
    bool ok = false;
    const int i = choix.trimmed().toInt(&ok);
    if (!ok || i < 3 || i >= nombre)
        return std::nullopt;
    return i;
}

namespace {

QString brouiller(const QString& clair) {
    return cp1252::decode(Brouiller(cp1252::encode(clair), kCleMotsDePasse));
}

QString debrouiller(const QString& brouille) {
    return cp1252::decode(Debrouiller(cp1252::encode(brouille), kCleMotsDePasse));
}

// Lists that an import or a hand edit left of unequal lengths read a missing item as empty.
void egaliser(QList<QStringList*> listes) {
    qsizetype n = 0;
    for (const QStringList* l : listes)
        n = std::max(n, l->size());
    for (QStringList* l : listes)
        while (l->size() < n)
            *l << QString();
}

} // namespace

std::optional<qsizetype> TComptesEmail::Charger() {
    m_courant = {r::Edit_NomServeur.lire(), r::Edit_PortServeur.lire(), r::Edit_NomUtilisateur.lire(),
                 debrouiller(r::Edit_PasseUtilisateur.lire()), r::Edit_LibelleCompte.lire()};
    m_hotes = r::EmailHote.lire();
    m_ports = r::EmailPort.lire();
    m_identifiants = r::EmailIdentifiant.lire();
    m_passes = r::EmailPassword.lire();
    m_libelles = r::EmailLibelle.lire();
    egaliser({&m_hotes, &m_ports, &m_identifiants, &m_passes, &m_libelles});
    const qsizetype i = m_libelles.indexOf(m_courant.libelle);
    return i >= 0 ? std::optional<qsizetype>(i) : std::nullopt;
}

ChampsCompte TComptesEmail::Entree(qsizetype i) const {
    return {m_hotes.value(i), m_ports.value(i), m_identifiants.value(i), debrouiller(m_passes.value(i)),
            m_libelles.value(i)};
}

std::optional<qsizetype> TComptesEmail::Ajouter(const ChampsCompte& b) {
    std::optional<qsizetype> selection;
    if (!b.libelle.trimmed().isEmpty()) {
        m_hotes << b.hote;
        m_ports << b.port;
        m_identifiants << b.identifiant;
        m_passes << brouiller(b.motDePasse);
        m_libelles << b.libelle;
        selection = m_libelles.size() - 1;
    }
    // The first account becomes the current one at once.
    if (m_libelles.size() == 1) {
        selection = 0;
        ParDefaut(0);
    }
    return selection;
}

std::optional<qsizetype> TComptesEmail::Supprimer(std::optional<qsizetype> selection) {
    if (!selection || *selection < 0 || *selection >= m_libelles.size())
        return std::nullopt;
    const qsizetype i = *selection;
    for (QStringList* l : {&m_hotes, &m_ports, &m_identifiants, &m_passes, &m_libelles})
        l->removeAt(i);
    if (m_libelles.size() == 1) {
        ParDefaut(0);
        return 0;
    }
    if (m_libelles.contains(m_courant.libelle))
        return std::nullopt;
    if (m_libelles.isEmpty())
        return std::nullopt;
    ParDefaut(0);
    return 0;
}

std::optional<qsizetype> TComptesEmail::Modifier(std::optional<qsizetype> selection, const ChampsCompte& b) {
    if (!selection || *selection < 0 || *selection >= m_libelles.size())
        return std::nullopt;
    const qsizetype i = *selection;
    m_hotes[i] = b.hote;
    m_ports[i] = b.port;
    m_identifiants[i] = b.identifiant;
    m_passes[i] = brouiller(b.motDePasse);
    m_libelles[i] = b.libelle;
    if (b.libelle == m_courant.libelle || !m_libelles.contains(m_courant.libelle))
        ParDefaut(i);
    return i;
}

void TComptesEmail::ParDefaut(std::optional<qsizetype> selection) {
    if (!selection || *selection < 0 || *selection >= m_libelles.size())
        return;
    m_courant = Entree(*selection);
}

void TComptesEmail::Sauver() const {
    r::Edit_NomUtilisateur.ecrire(m_courant.identifiant);
    r::Edit_PasseUtilisateur.ecrire(brouiller(m_courant.motDePasse));
    r::Edit_NomServeur.ecrire(m_courant.hote);
    r::Edit_PortServeur.ecrire(m_courant.port);
    r::Edit_LibelleCompte.ecrire(m_courant.libelle);
    r::EmailHote.ecrire(m_hotes);
    r::EmailPort.ecrire(m_ports);
    r::EmailIdentifiant.ecrire(m_identifiants);
    r::EmailPassword.ecrire(m_passes);
    r::EmailLibelle.ecrire(m_libelles);
}

bool PeutAjouterPostIt(const QList<EntreePostIt>& liste, const QString& nom) {
    if (nom.trimmed().isEmpty())
        return false;
    return std::none_of(liste.begin(), liste.end(),
                        [&](const EntreePostIt& e) { return e.nom.compare(nom, Qt::CaseInsensitive) == 0; });
}

namespace {

// A stored rate of 0 (never set) shows as 250, nearly opaque.
int taux(const r::Entier& valeur) {
    const int t = valeur.lire();
    return t == 0 ? 250 : std::clamp(t, 1, 250);
}

} // namespace

ValeursPreferences ChargerPreferences() {
    ValeursPreferences v;
    v.dessinMessage = r::DessinMessage.lire();
    v.dessinPop = r::DessinMessageriePop.lire();
    v.dessinRendezVous = r::DessinRendezVous.lire();
    v.dessinRepondeur = r::DessinRepondeur.lire();
    v.lancementAutomatique = r::LancementAutomatique.lire();
    v.utiliserImages = r::UtiliserImages.lire();
    v.utiliserIconePerso = r::UtiliserIconePerso.lire();
    const QString minutes = r::Edit_MessagerieTemps.lire();
    v.minutes = QString::number(minutes.isEmpty() ? 1 : MinutesMessagerie(minutes));
    v.programmeMessagerie = r::Edit_ProgrammeMessagerie.lire();
    v.verificationPeriodique = r::CheckBox_FrequenceVerification.lire();
    v.lancerMessagerieGlobale = r::CheckBox_LancerMessagerieVerificationGlobale.lire();
    v.miseAJour = r::CheckBox_MAJ.lire();
    v.repertoireMiseAJour = r::Edit_RepertoireMAJ.lire();
    v.annuairePublic = r::UtiliserAnnuairePublic.lire();
    v.telephonePublic = r::FichierTelephonePublic.lire();
    v.telephonePrive = r::FichierTelephonePrive.lire();
    v.utiliserPersonnage = r::UtiliserPersonnage.lire();
    v.iconeChoisie = r::ChoixPersonnage.lire();
    v.postItAuDemarrage = r::PostIt_LancerDemarrage.lire();
    v.cheminPostIt = r::Postit_Chemin.lire();
    const QStringList actifs = r::PostItActifs.lire();
    for (const QString& nom : r::PostItListe.lire())
        v.postIts << EntreePostIt{nom, actifs.contains(nom)};
    v.conserverChat = r::ConserverMessagesChat.lire();
    v.langage = r::Langage.lire();
    v.utiliserSon = r::UtiliserSon.lire();
    v.sonMessage = r::SonMessage.lire();
    v.sonPop = r::SonPOP.lire();
    v.sonRendezVous = r::SonRV.lire();
    v.surnom = LireSurnom();
    v.postItTransparent = r::PostItTransparent.lire();
    v.tauxPostIt = taux(r::PostItTauxTransparent);
    v.horlogeTransparent = r::HorlogeTransparent.lire();
    v.tauxHorloge = taux(r::HorlogeTauxTransparent);
    v.imageTransparent = r::ImageTransparent.lire();
    v.tauxImage = taux(r::ImageTauxTransparent);
    return v;
}

void EnregistrerPreferences(const ValeursPreferences& v, const TComptesEmail& comptes,
                            IEffetsPreferences& effets, const std::function<void(const QString&)>& echec) {
    // Each step stands alone: one that fails is reported and the next ones still run.
    const auto etape = [&](const char* quoi, const std::function<void()>& f) {
        QString raison;
        try {
            f();
            return;
        } catch (const EBavardin& e) {
            raison = e.message();
        } catch (const std::exception& e) {
            raison = QString::fromLocal8Bit(e.what());
        }
        echec(QStringLiteral("Enregistrement des préférences (%1) impossible : %2")
                  .arg(QString::fromUtf8(quoi), raison));
    };
    const int minutes = MinutesMessagerie(v.minutes);
    etape("comptes de messagerie", [&] { comptes.Sauver(); });
    etape("messagerie", [&] {
        r::CheckBox_FrequenceVerification.ecrire(v.verificationPeriodique);
        r::Edit_MessagerieTemps.ecrire(QString::number(minutes));
        r::Edit_ProgrammeMessagerie.ecrire(v.programmeMessagerie);
        r::CheckBox_LancerMessagerieVerificationGlobale.ecrire(v.lancerMessagerieGlobale);
    });
    etape("images", [&] {
        r::DessinMessage.ecrire(v.dessinMessage);
        r::DessinMessageriePop.ecrire(v.dessinPop);
        r::DessinRendezVous.ecrire(v.dessinRendezVous);
        r::DessinRepondeur.ecrire(v.dessinRepondeur);
    });
    etape("lancement au démarrage", [&] { effets.lancementAutomatique(v.lancementAutomatique); });
    etape("configuration", [&] {
        r::LancementAutomatique.ecrire(v.lancementAutomatique);
        r::UtiliserImages.ecrire(v.utiliserImages);
        r::UtiliserIconePerso.ecrire(v.utiliserIconePerso);
        r::CheckBox_MAJ.ecrire(v.miseAJour);
        r::Edit_RepertoireMAJ.ecrire(v.repertoireMiseAJour);
    });
    etape("annuaire", [&] {
        r::UtiliserAnnuairePublic.ecrire(v.annuairePublic);
        r::FichierTelephonePrive.ecrire(v.telephonePrive);
        r::FichierTelephonePublic.ecrire(v.telephonePublic);
    });
    etape("icone", [&] {
        r::UtiliserPersonnage.ecrire(v.utiliserPersonnage);
        r::ChoixPersonnage.ecrire(v.iconeChoisie);
    });
    etape("Post-It", [&] {
        r::PostIt_LancerDemarrage.ecrire(v.postItAuDemarrage);
        r::Postit_Chemin.ecrire(v.cheminPostIt);
        QStringList liste, actifs;
        for (const EntreePostIt& e : v.postIts) {
            liste << e.nom;
            if (e.actif)
                actifs << e.nom;
        }
        r::PostItListe.ecrire(liste);
        r::PostItActifs.ecrire(actifs);
    });
    etape("conservation des messages", [&] { r::ConserverMessagesChat.ecrire(v.conserverChat); });
    // The peers take only the icon from this order: the nickname is stored after it.
    etape("annonce de l'icone", [&] { effets.annoncerIcone(); });
    etape("vérification du courrier", [&] { effets.reglerMessagerie(v.verificationPeriodique, minutes); });
    etape("langage", [&] {
        r::Langage.ecrire(v.langage);
        effets.cacher();
        effets.choisirLangage(v.langage);
    });
    etape("sons", [&] {
        r::UtiliserSon.ecrire(v.utiliserSon);
        r::SonRV.ecrire(v.sonRendezVous);
        r::SonPOP.ecrire(v.sonPop);
        r::SonMessage.ecrire(v.sonMessage);
    });
    etape("surnom", [&] { r::SurnomUtilisateur.ecrire(NettoyerNom(v.surnom)); });
    etape("transparence", [&] {
        r::PostItTransparent.ecrire(v.postItTransparent);
        r::PostItTauxTransparent.ecrire(std::clamp(v.tauxPostIt, 1, 250));
        r::HorlogeTransparent.ecrire(v.horlogeTransparent);
        r::HorlogeTauxTransparent.ecrire(std::clamp(v.tauxHorloge, 1, 250));
        r::ImageTransparent.ecrire(v.imageTransparent);
        r::ImageTauxTransparent.ecrire(std::clamp(v.tauxImage, 1, 250));
    });
}
