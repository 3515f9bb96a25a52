/*
 * Keeps each clock label's font and each panel's background colour in the shared context, under
 * keys built from a fixed prefix, a field name and the label or panel name. The file also formats
 * the shown time and turns the translucency setting into an opacity. It picks the desktop's
 * date-and-time tool from a fixed table, asking the given callback whether each candidate program
 * is installed.
 */
#include "accessories/Horloge.h"

#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"

namespace horloge {

namespace {

// Builds the stored key: prefix "Taille" and label "label_Horloge" give
// "FontDialogHorlog_Taillelabel_Horloge".
QString nom(const char* prefixe, const QString& composant) {
    return QLatin1String("FontDialogHorlog_") + QLatin1String(prefixe) + composant;
}

} // namespace

PoliceLabel LirePolice(const QString& label) {
    TContexte& c = Contexte();
    PoliceLabel p;
    p.nom = c.LireChaineInitiale(nom("Nom", label));
    // A negative stored size reads as 0, the design size.
    p.taille = std::max(0, c.LireEntierInitial(nom("Taille", label)));
    p.couleur = couleur24(c.LireEntierInitial(nom("Couleur", label)));
    p.gras = c.LireBooleenInitial(nom("fsBold", label));
    p.italique = c.LireBooleenInitial(nom("fsItalic", label));
    p.souligne = c.LireBooleenInitial(nom("fsUnderline", label));
    p.barre = c.LireBooleenInitial(nom("fsStrikeOut", label));
    return p;
}

void EcrirePolice(const QString& label, const PoliceLabel& p) {
    TContexte& c = Contexte();
    c.EcrireChaineInitiale(nom("Nom", label), p.nom);
    if (p.taille > 0)
        c.EcrireEntierInitial(nom("Taille", label), p.taille);
    // Bits above the 24 colour bits are cleared before the value is stored as a signed integer.
    c.EcrireEntierInitial(nom("Couleur", label), qint32(couleur24(p.couleur)));
    c.EcrireBooleenInitial(nom("fsBold", label), p.gras);
    c.EcrireBooleenInitial(nom("fsItalic", label), p.italique);
    c.EcrireBooleenInitial(nom("fsUnderline", label), p.souligne);
    c.EcrireBooleenInitial(nom("fsStrikeOut", label), p.barre);
}

quint32 LireCouleurFond(const QString& panel) {
    return couleur24(Contexte().LireEntierInitial(nom("CouleurFond", panel)));
}

void EcrireCouleurFond(const QString& panel, quint32 bgr) {
    Contexte().EcrireEntierInitial(nom("CouleurFond", panel), qint32(couleur24(bgr)));
}

QString TexteHeure(const QTime& heure, bool secondes) {
    return u' ' + heure.toString(secondes ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")) + u' ';
}

QString TexteHeureLongue(const QTime& heure) {
    return u' ' + HeureLongue(heure) + u' ';
}

std::optional<double> Opacite(bool transparent, qint32 taux) {
    if (!transparent)
        return std::nullopt;
    // With translucency on, a rate of 0 gives 250 / 255, about 0.98, and a rate of 300 is capped
    // at 255 and gives 1.0.
    if (taux <= 0)
        taux = kTauxParDefaut;
    return std::min(taux, 255) / 255.0;
}

std::optional<Commande> OutilDateHeure(const QString& bureaux,
                                       const std::function<bool(const QString&)>& installe) {
    struct Outil {
        const char* bureau;
        const char* programme;
        const char* argument;
    };
    static constexpr Outil kOutils[] = {
        {"GNOME", "gnome-control-center", "datetime"},
        {"X-CINNAMON", "cinnamon-settings", "calendar"},
        {"CINNAMON", "cinnamon-settings", "calendar"},
        {"KDE", "systemsettings", "kcm_clock"},
    };
    // Desktops are tried in the list's order, each trimmed and compared without case, so
    // "ubuntu:GNOME" finds GNOME's tool. The first installed match wins, and a null callback finds
    // none.
    for (const QString& b : bureaux.split(u':', Qt::SkipEmptyParts)) {
        for (const Outil& o : kOutils) {
            if (b.trimmed().compare(QLatin1String(o.bureau), Qt::CaseInsensitive) != 0)
                continue;
            const QString programme = QLatin1String(o.programme);
            if (installe && installe(programme))
                return Commande{programme, {QLatin1String(o.argument)}};
        }
    }
    return std::nullopt;
}

} // namespace horloge
