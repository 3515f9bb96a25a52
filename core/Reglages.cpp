#include "core/Reglages.h"

#include "core/Ucontexte.h"

namespace reglages {

namespace {
const QString kSection = QLatin1String(kInitial);
}

QString lireChaine(const char* nom) {
    return Contexte().LireChaine(kSection, QLatin1String(nom), QString());
}
void ecrireChaine(const char* nom, const QString& valeur) {
    Contexte().EcrireChaine(kSection, QLatin1String(nom), valeur);
}
qint32 lireEntier(const char* nom) {
    return Contexte().LireEntier(kSection, QLatin1String(nom), 0);
}
void ecrireEntier(const char* nom, qint32 valeur) {
    Contexte().EcrireEntier(kSection, QLatin1String(nom), valeur);
}

QStringList Liste::lire() const {
    QStringList valeurs;
    Contexte().LireListe(valeurs, QLatin1String(m_section), QLatin1String(m_champ));
    return valeurs;
}

void Liste::ecrire(const QStringList& valeurs) const {
    Contexte().EcrireListe(valeurs, QLatin1String(m_section), QLatin1String(m_champ));
}

std::span<const Definition> Catalogue() {
#define BAVARDIN_DEFINITION(type, nom) nom.definition(),
#define BAVARDIN_DEFINITION_LISTE(nom, section, champ) nom.definition(),
    static constexpr Definition kCatalogue[] = {BAVARDIN_REGLAGES(BAVARDIN_DEFINITION)
                                                    BAVARDIN_LISTES(BAVARDIN_DEFINITION_LISTE)};
#undef BAVARDIN_DEFINITION
#undef BAVARDIN_DEFINITION_LISTE
    return kCatalogue;
}

CompteMessagerie LireCompte(qsizetype i) {
    // The lists are edited together but stored apart: an import or a crash may leave them of
    // unequal lengths, and a missing item is no reason to fail.
    return {EmailHote.lire().value(i), EmailPort.lire().value(i), EmailIdentifiant.lire().value(i),
            EmailPassword.lire().value(i), EmailLibelle.lire().value(i)};
}

void ChoisirCompte(qsizetype i) {
    const CompteMessagerie c = LireCompte(i);
    Edit_NomServeur.ecrire(c.hote);
    Edit_PortServeur.ecrire(c.port);
    Edit_NomUtilisateur.ecrire(c.identifiant);
    Edit_PasseUtilisateur.ecrire(c.motDePasse);
    Edit_LibelleCompte.ecrire(c.libelle);
}

} // namespace reglages
