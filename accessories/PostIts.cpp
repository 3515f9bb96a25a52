/*
 * Works on the post-it entries of the settings: where their files go, which ones open at start,
 * how a name leaves the list, their common opacity, and the entries of the tray's submenu.
 */
#include "accessories/PostIts.h"

#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "shell/base/UUtils.h"

#include <algorithm>

namespace r = reglages;

QString CheminPostIts() {
    QString chemin = r::Postit_Chemin.lire();
    // The default folder is written back, so later calls return the same path.
    if (chemin.isEmpty()) {
        chemin = AvecBarreFichier(DossierProgramme()) + NomUtilisateurWindows() + QStringLiteral("/PostIt");
        r::Postit_Chemin.ecrire(chemin);
    }
    return chemin;
}

QString FichierPostIt(const QString& nom) {
    return AvecBarreFichier(CheminPostIts()) + NettoyerNom(nom) + QStringLiteral(".rtf");
}

QStringList PostItsAOuvrir() {
    if (!r::PostIt_LancerDemarrage.lire())
        return {};
    const QStringList actifs = r::PostItActifs.lire();
    QStringList noms;
    // A name listed twice is kept once, at its first place.
    for (const QString& nom : r::PostItListe.lire())
        if (actifs.contains(nom) && !noms.contains(nom))
            noms << nom;
    return noms;
}

void RetirerPostIt(const QString& nom) {
    QStringList liste = r::PostItListe.lire();
    if (liste.removeAll(nom) > 0)
        r::PostItListe.ecrire(liste);
}

std::optional<int> OpacitePostIts() {
    if (!r::PostItTransparent.lire())
        return std::nullopt;
    const int taux = r::PostItTauxTransparent.lire();
    if (taux <= 0)
        return std::nullopt;
    return std::min(taux, 255);
}

QList<EntreeMenuPostIt> MenuPostIts(const QStringList& liste, const QStringList& ouverts) {
    QStringList noms = liste;
    // Plain QString ordering, so the sort is case-sensitive.
    std::sort(noms.begin(), noms.end());
    QList<EntreeMenuPostIt> entrees;
    for (const QString& nom : std::as_const(noms)) {
        QString sansMarque = nom;
        if (const qsizetype i = sansMarque.indexOf(u'&'); i >= 0)
            sansMarque.remove(i, 1);
        // For example, "&Notes" shows as open when "Notes" is in ouverts, with its index there as
        // the position.
        entrees.append({nom, int(ouverts.indexOf(sansMarque))});
    }
    return entrees;
}
