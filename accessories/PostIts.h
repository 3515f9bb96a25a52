// The post-its without their windows: where each one's text lives, which ones open at start,
// how the tray lists them, and the translucency they all share.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The post-its' folder (Postit_Chemin); when empty it is set first to
// <program folder>/<user>/PostIt.
QString CheminPostIts();
// <folder>/<cleaned name>.rtf: names that clean alike share one file.
QString FichierPostIt(const QString& nom);
// The names to open at start and after the preferences close: those of PostIt\Liste, in its
// order, that PostIt\Actifs names too; none when PostIt_LancerDemarrage is off.
QStringList PostItsAOuvrir();
// Takes a name out of PostIt\Liste (rewritten whole); its text and place stay.
void RetirerPostIt(const QString& nom);
// The opacity 1–255 of every post-it, or nothing when they are opaque (translucency off, or a
// rate of 0, which would hide them).
std::optional<int> OpacitePostIts();

// One entry of the tray's post-it submenu.
struct EntreeMenuPostIt {
    QString nom;
    int ouvert = -1; // the open window's position among the open ones, or -1
};
// PostIt\Liste sorted; a name is open when an open post-it's name equals it once the first "&"
// (the menu's accelerator marker) is removed.
QList<EntreeMenuPostIt> MenuPostIts(const QStringList& liste, const QStringList& ouverts);
