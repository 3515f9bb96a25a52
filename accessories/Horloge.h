// The desktop clock without its window: the texts it shows, the font and colour it keeps per
// label and panel, its opacity, and which desktop tool sets the system's date and time.
#pragma once

#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

namespace horloge {

inline constexpr char kLabelHeure[] = "label_Horloge";
inline constexpr char kLabelDate[] = "Label_Date";
inline constexpr char kPanelHeure[] = "Panel_Horloge";
inline constexpr char kPanelDate[] = "Panel_Date";

// Colours are kept as 0x00BBGGRR; whatever sits above the 24 colour bits is dropped.
inline constexpr quint32 couleur24(qint64 valeur) {
    return quint32(valeur) & 0xFFFFFFu;
}
// 0x00BBGGRR <-> 0x00RRGGBB (what QColor::fromRgb takes).
inline constexpr quint32 rgbDepuisBgr(quint32 bgr) {
    return ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}
inline constexpr quint32 bgrDepuisRgb(quint32 rgb) {
    return rgbDepuisBgr(rgb & 0xFFFFFFu);
}
inline constexpr quint32 kBlanc = 0xFFFFFFu;

// The font of one label as the store keeps it.
struct PoliceLabel {
    QString nom;         // empty: the design font
    int taille = 0;      // points; 0 (or a damaged value below it): the design size
    quint32 couleur = 0; // 0x00BBGGRR
    bool gras = false;
    bool italique = false;
    bool souligne = false;
    bool barre = false;
    bool operator==(const PoliceLabel&) const = default;
};

PoliceLabel LirePolice(const QString& label);
// The size is written only when it is positive: a pixel-sized font has no point size to keep.
void EcrirePolice(const QString& label, const PoliceLabel& police);
quint32 LireCouleurFond(const QString& panel);
void EcrireCouleurFond(const QString& panel, quint32 bgr);

// A black font on a black panel would be invisible: it reads white.
inline constexpr quint32 CouleurLisible(quint32 police, quint32 fond) {
    return police == 0 && fond == 0 ? kBlanc : police;
}

// " 09:05:03 " with the seconds, " 09:05 " without.
QString TexteHeure(const QTime& heure, bool secondes);
// The time in the desktop's long format between two spaces (the first display).
QString TexteHeureLongue(const QTime& heure);

// The window's opacity from 0 to 1, or nothing when it stays opaque. A rate of 0 (never set)
// or below is the preferences' shown value 250; above 255 is full.
std::optional<double> Opacite(bool transparent, qint32 taux);
inline constexpr qint32 kTauxParDefaut = 250;

// A program and its parameters, started without a shell.
struct Commande {
    QString programme;
    QStringList arguments;
    bool operator==(const Commande&) const = default;
};
// The date-and-time tool of the desktop named by XDG_CURRENT_DESKTOP (a ":"-separated list),
// when its program is installed; nothing otherwise.
std::optional<Commande> OutilDateHeure(const QString& bureaux,
                                       const std::function<bool(const QString&)>& installe);

} // namespace horloge
