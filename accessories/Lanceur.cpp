/*
 * Both methods look the program up with QStandardPaths::findExecutable; lancer starts the found
 * path detached, and returns false when no path is found or the start fails.
 */
#include "accessories/Lanceur.h"

#include <QProcess>
#include <QStandardPaths>

bool TLanceurProgrammes::installe(const QString& programme) const {
    return !QStandardPaths::findExecutable(programme).isEmpty();
}

bool TLanceurProgrammes::lancer(const QString& programme, const QStringList& arguments) {
    const QString chemin = QStandardPaths::findExecutable(programme);
    return !chemin.isEmpty() && QProcess::startDetached(chemin, arguments);
}
