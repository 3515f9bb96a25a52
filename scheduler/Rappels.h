// What the reminder page shows for the head of the reminder queue, its colours, and the
// reminder log "Rendez-vous.log" beside the program.
#pragma once

#include "scheduler/Evenements.h"

#include <QString>
#include <QStringList>

// The page's lines: the framed date and time of the event, its name, then its text file's lines.
QStringList LignesRappel(const TEnregistrementEvenement& e,
                         const QString& dossier = DossierTextesEvenements());
// White on red once the event's own day has come (today on or after its date).
bool RappelEnRetard(const TEnregistrementEvenement& e, qint64 maintenant);
// "<date> - <time> - <name>" of the event's own date and time.
QString LigneJournalRappel(const TEnregistrementEvenement& e);
// Appends that line to "Rendez-vous.log" in the folder; raises EEntreeSortie when it cannot.
void JournaliserRappel(const QString& dossierProgramme, const TEnregistrementEvenement& e);
